#pragma once
// A painted card of the archive grid: the category's icon on a sunken square, the name (two
// lines at most) with the brand under it, a divider, then "Archived on ..." at the reading
// start and "Restore" with its icon at the end ("Saving..." in grey while the product comes
// back). The grid's cells share the view's width between the screen's columns; the cards keep
// one gap between them and none at the outer edges.
#include "data/stock/CatalogueQueries.h"
#include "ui/models/LiveListModel.h"

#include <QStyledItemDelegate>

class QAbstractItemView;
#include <functional>

namespace zanvo::features::stock {

// One card: the archived product, its category's icon and whether its restore is under way.
struct ArchiveCard {
  ArchivedRow row;
  QString icon;
  bool restoring = false;
  bool operator==(const ArchiveCard&) const = default;
};

class ArchiveCardDelegate : public QStyledItemDelegate {
public:
  using Model = ui::LiveListModel<ArchiveCard>;
  static constexpr int kGap = 12;          // between two cards, across and down
  static constexpr int kMinCardHeight = 150;

  // `columns` gives the number of columns the grid shows now.
  ArchiveCardDelegate(const Model* model, std::function<int()> columns, QObject* parent = nullptr);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  struct Layout {
    QRect card, icon, name, brand, divider, when, actionIcon, action;
    QStringList nameLines;
  };
  // Where the parts of a card go in the cell `cell` of a view laying its cells out in
  // `viewWidth` (layoutWidth; exposed for tests).
  Layout layout(const QRect& cell, int viewWidth, const ArchiveCard& card, const QFont& font,
                Qt::LayoutDirection dir) const;
  // The width the view lays its cells out in.
  static int layoutWidth(const QAbstractItemView* view);
  // The card's height for a font: two lines of name, the brand, the bottom row and padding.
  static int cardHeight(const QFont& font);

private:
  int cellWidth(int viewWidth) const;
  const Model* model_;
  std::function<int()> columns_;
};

}  // namespace zanvo::features::stock
