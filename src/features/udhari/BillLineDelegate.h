#pragma once
// The painted lines of a sale bill: a deal (a tag icon, its name, a line per component under
// it) or an item (its name, the amount and rate under it), each with its amount at the reading
// end. Names and the lines under them wrap onto as many lines as they need, so a row is as
// tall as its texts at the view's width. The view lays out every row at its full height,
// without a scroll bar of its own, so it sits in a scrolling column with what follows it.
#include "ui/models/LiveListModel.h"

#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>

namespace zanvo::features {

struct BillLine {
  QString key{};  // "deal:<n>" or "item:<line id>"
  bool deal = false;
  QString name{};
  QStringList under{};
  QString amount{};
  bool operator==(const BillLine&) const = default;
};

class BillLineDelegate : public QStyledItemDelegate {
public:
  using Model = ui::LiveListModel<BillLine>;
  static constexpr int kIcon = 18;

  explicit BillLineDelegate(const Model* model, QObject* parent = nullptr);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where the parts of a row go in `rect` (its height is ignored; exposed for tests).
  struct Layout {
    QRect icon, name, under, amount;
    QStringList nameLines, underLines;  // each wrapped line, in order
    int height = 0;
  };
  static Layout layout(const QRect& rect, const BillLine& line, const QFont& font, Qt::LayoutDirection dir);
  // The width rows are laid out in: the view's, else the option's.
  static int rowWidth(const QStyleOptionViewItem& option);

  static QFont nameFont(const QFont& base);
  static QFont underFont(const QFont& base);

private:
  const Model* model_;
};

// A list as tall as its rows at its width: it follows the model and its own width.
class BillLinesView : public QListView {
public:
  BillLinesView(BillLineDelegate::Model* model, QWidget* parent = nullptr);
  // The height all rows take at `width`.
  int contentHeight(int width) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void fit();
  BillLineDelegate::Model* model_;
};

}  // namespace zanvo::features
