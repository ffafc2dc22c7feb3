#pragma once
// The expenses of a period as one painted list: a header row per day (its label and total),
// newest day first, each followed by that day's expenses in the order they came.
#include "data/expenses/ExpenseRows.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/RowDelegate.h"

#include <QDate>
#include <QStyledItemDelegate>
#include <vector>

namespace zanvo::features::expenses {

struct ExpenseListRow {
  bool header = false;
  QString key;       // the day key of a header, the id of an expense
  QString dayLabel;  // headers
  double dayTotal = 0;
  Expense expense;   // expenses
  bool operator==(const ExpenseListRow&) const = default;
};

// Groups by the day of each expense and orders the days newest first; within a day the given
// order stays.
std::vector<ExpenseListRow> groupByDay(const std::vector<Expense>& expenses, const QDate& today);

using ExpenseListModel = ui::LiveListModel<ExpenseListRow>;

class ExpenseDayDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  ExpenseDayDelegate(ExpenseListModel* model, QObject* parent = nullptr);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  ExpenseListModel* model_;
  ui::RowDelegate* rows_;
};

}  // namespace zanvo::features::expenses
