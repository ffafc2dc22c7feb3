#pragma once
// A painted row of the recurring expenses list: a card (inside the page's margins, at most
// 760 px wide, centred) with a repeat icon on a warning tint, the title and the day line (each
// wrapping onto two lines), the amount and an on/off switch at the reading end. A paused row is faded. The delegate
// takes the taps itself: the switch flips the row (Space does too on the current row), the
// rest of the card opens it.
#include "data/expenses/ExpenseRows.h"
#include "ui/models/LiveListModel.h"

#include <QStyledItemDelegate>
#include <functional>

namespace zanvo::features {

class RecurringRowDelegate : public QStyledItemDelegate {
public:
  using Model = ui::LiveListModel<RecurringExpense>;
  using OpenFn = std::function<void(const RecurringExpense&)>;
  using SwitchFn = std::function<void(const RecurringExpense&, bool on)>;

  // The card is this wide at most; the rest of a wide row stays empty on both sides.
  static constexpr int kMaxWidth = 760;
  // Room under the last card, so the floating add button never covers it.
  static constexpr int kLastRowClearance = 100;
  static constexpr qreal kPausedOpacity = 0.55;

  RecurringRowDelegate(const Model* model, OpenFn onOpen, SwitchFn onSwitch, QObject* parent = nullptr);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  // Where the parts of a row go inside `rect` (exposed for tests).
  struct Layout {
    QRect card, icon, amount, toggle;
    QRect title, subtitle;          // the boxes of all their lines
    QStringList titleLines, subtitleLines;
    int height = 0;                 // the card's content and padding, without the gap
  };
  Layout layout(const QRect& rect, const RecurringExpense& row, const QFont& font, Qt::LayoutDirection dir) const;
  // How opaque the row is painted: paused rows are faded.
  static qreal opacityOf(const RecurringExpense& row) { return row.isActive ? 1.0 : kPausedOpacity; }

private:
  const Model* model_;
  OpenFn onOpen_;
  SwitchFn onSwitch_;
  QPersistentModelIndex pressed_;
};

}  // namespace zanvo::features
