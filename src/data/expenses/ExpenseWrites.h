#pragma once
// The writes of the expenses area and the monthly posting of recurring expenses. Each write is
// one statement stamped with one clock reading; rows are never removed, only marked deleted.
// Day columns hold the local calendar date as YYYY-MM-DD. The live queries pick every change
// up by themselves.
#include "data/expenses/ExpenseRows.h"
#include "data/shared/Store.h"

#include <QDate>
#include <optional>
#include <vector>

namespace zanvo {

struct ExpenseInput {
  QString shopId;
  std::optional<QString> id{};  // none adds a new expense
  double amount = 0;
  std::optional<QString> categoryId{};
  std::optional<QString> description{};
  QDateTime date;                     // stored as its local calendar date
  std::optional<QString> createdBy{};  // kept only when adding
};
// Adds or changes an expense; a change keeps the shop, the creator and the creation time.
// Returns the expense's id.
QString saveExpense(const ExpenseInput& input, LocalStore& db = localStore());
void deleteExpense(const QString& id, LocalStore& db = localStore());
// A category made on the device lists after the shop's own ordered ones (sort order 900).
QString saveExpenseCategory(const QString& shopId, const QString& name, const QString& iconKey,
                            LocalStore& db = localStore());

struct RecurringInput {
  QString shopId;
  std::optional<QString> id{};  // none adds a new recurring expense
  double amount = 0;
  std::optional<QString> categoryId{};
  std::optional<QString> description{};
  int dayOfMonth = 1;
  bool active = true;
};
// A change leaves the frequency and the last posted month as they were.
QString saveRecurringExpense(const RecurringInput& input, LocalStore& db = localStore());
void deleteRecurringExpense(const QString& id, LocalStore& db = localStore());
void setRecurringExpenseActive(const QString& id, bool active, LocalStore& db = localStore());

// ----- posting -----
// A recurring expense not yet posted this month (active, not deleted).
struct DueCandidate {
  RecurringExpense row;
};
// The candidates of this month, read outside any transaction.
std::vector<DueCandidate> recurringCandidates(const QString& shopId, LocalStore& db = localStore());
// Posts one candidate when its day has come (days past the month's end fall on its last day):
// in one transaction, and only when no other run posted it this month meanwhile. Returns
// whether it posted.
bool postRecurringExpense(const QString& shopId, const DueCandidate& candidate, LocalStore& db = localStore());
// Posts every recurring expense due this month; returns how many were posted. Each posting
// commits by itself, so a run that fails halfway keeps what it posted.
int generateDueRecurringExpenses(const QString& shopId, LocalStore& db = localStore());

}  // namespace zanvo
