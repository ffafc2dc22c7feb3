#pragma once
// The values of the expenses area, each read from one result row. None is written back: the
// writes take plain arguments.
#include "core/expenses/ExpenseRange.h"
#include "platform/db/Row.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zanvo {

// One row of `expenses` with its category and the user who recorded it.
struct Expense {
  QString id;
  double amount = 0;
  std::optional<QString> categoryId;
  std::optional<QString> categoryName;
  std::optional<QString> categoryIconKey;
  std::optional<QString> description;
  QDateTime expenseDate;  // local; a YYYY-MM-DD text is that day's local midnight
  std::optional<QString> createdByName;

  // `expense_date` NULL or not a date gives the current local time.
  static Expense fromRow(const Row& row);
  bool operator==(const Expense&) const = default;
};

struct ExpenseCategory {
  QString id;
  QString name;  // NULL gives ""
  std::optional<QString> iconKey;

  static ExpenseCategory fromRow(const Row& row);
  bool operator==(const ExpenseCategory&) const = default;
};

struct RecurringExpense {
  QString id;
  double amount = 0;
  std::optional<QString> categoryId;
  std::optional<QString> categoryName;  // none when the query does not join it
  std::optional<QString> description;
  int dayOfMonth = 1;     // NULL gives 1; a real number is cut to its whole part
  bool isActive = false;  // only a stored 1 is active

  static RecurringExpense fromRow(const Row& row);
  bool operator==(const RecurringExpense&) const = default;
};

// What one category spent in a range.
struct ExpenseCategoryTotal {
  QString categoryName;  // NULL gives "Uncategorised"
  std::optional<QString> iconKey;
  double total = 0;

  static ExpenseCategoryTotal fromRow(const Row& row);
  bool operator==(const ExpenseCategoryTotal&) const = default;
};

// One month of the trend: "2026-08" and its total.
struct MonthTotal {
  QString label;
  double total = 0;
  bool operator==(const MonthTotal&) const = default;
};

}  // namespace zanvo
