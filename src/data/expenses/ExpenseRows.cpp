/*
 * Reads result rows of the expenses area into plain values, column by column. Where a type has an
 * id, requireText insists on it; the other columns stay empty or take a default, so a sparse row
 * still loads. The expense date accepts several text forms and goes through expenseDateOf.
 */
#include "data/expenses/ExpenseRows.h"

#include "data/shared/Clock.h"
#include "data/shared/Store.h"

namespace zanvo {

namespace {

// Tries a plain day, then a full timestamp, then falls back to the clock. A ten-character text
// that is no real day, such as 2026-02-30, is not remembered and goes on to the timestamp parser.
QDateTime expenseDateOf(const std::optional<QString>& text) {
  if (text) {
    const QString s = text->trimmed();
    if (s.size() == 10) {
      // Rows come ordered by day, so one remembered day saves most local-time conversions.
      thread_local QString lastText;
      // Text and value are set together and only after a valid parse, so a match returns the value
      // of that very text. Being thread_local, the pair needs no lock when rows are read on
      // several threads.
      thread_local QDateTime lastValue;
      if (s == lastText) return lastValue;
      const QDate d = QDate::fromString(s, Qt::ISODate);
      if (d.isValid()) {
        lastText = s;
        lastValue = QDateTime(d, QTime(0, 0), Qt::LocalTime);
        return lastValue;
      }
    }
    if (auto dt = rowread::parseIsoDateTime(s)) return dt->toLocalTime();
  }
  return clock().now().toLocalTime();
}

}  // namespace

Expense Expense::fromRow(const Row& row) {
  Expense e;
  e.id = rowread::requireText(row, QStringLiteral("id"));
  e.amount = rowread::optReal(row, QStringLiteral("amount")).value_or(0);
  e.categoryId = rowread::optText(row, QStringLiteral("category_id"));
  e.categoryName = rowread::optText(row, QStringLiteral("category_name"));
  e.categoryIconKey = rowread::optText(row, QStringLiteral("category_icon_key"));
  e.description = rowread::optText(row, QStringLiteral("description"));
  e.expenseDate = expenseDateOf(rowread::optText(row, QStringLiteral("expense_date")));
  e.createdByName = rowread::optText(row, QStringLiteral("created_by_name"));
  return e;
}

ExpenseCategory ExpenseCategory::fromRow(const Row& row) {
  ExpenseCategory c;
  c.id = rowread::requireText(row, QStringLiteral("id"));
  c.name = rowread::optText(row, QStringLiteral("name")).value_or(QString());
  c.iconKey = rowread::optText(row, QStringLiteral("icon_key"));
  return c;
}

RecurringExpense RecurringExpense::fromRow(const Row& row) {
  RecurringExpense r;
  r.id = rowread::requireText(row, QStringLiteral("id"));
  r.amount = rowread::optReal(row, QStringLiteral("amount")).value_or(0);
  r.categoryId = rowread::optText(row, QStringLiteral("category_id"));
  // recurringCandidates reads the table without the category join, so the column is looked for
  // before it is read.
  if (row.has(QStringLiteral("category_name"))) r.categoryName = rowread::optText(row, QStringLiteral("category_name"));
  r.description = rowread::optText(row, QStringLiteral("description"));
  // The day is not fitted to a month here: 31 stays 31, and postRecurringExpense clamps it to the
  // month being posted.
  r.dayOfMonth = static_cast<int>(rowread::optInt(row, QStringLiteral("day_of_month")).value_or(1));
  r.isActive = rowread::optInt(row, QStringLiteral("is_active")).value_or(0) == 1;
  return r;
}

ExpenseCategoryTotal ExpenseCategoryTotal::fromRow(const Row& row) {
  ExpenseCategoryTotal c;
  c.categoryName = rowread::optText(row, QStringLiteral("category_name")).value_or(QStringLiteral("Uncategorised"));
  c.iconKey = rowread::optText(row, QStringLiteral("icon_key"));
  c.total = rowread::optReal(row, QStringLiteral("total")).value_or(0);
  return c;
}

}  // namespace zanvo
