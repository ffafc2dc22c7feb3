#pragma once
// The read side of expenses: live queries scoped to the current shop, each kept for the run
// once read (a family keeps one live query per key), and the expense range of a report
// period. Without a shop every live provider gives its empty value and runs no query.
#include "core/periods/ReportPeriods.h"
#include "data/expenses/ExpenseRows.h"
#include "data/shared/Store.h"
#include "platform/state/State.h"

#include <vector>

namespace zanvo {

// The range's expenses, newest day first and, within a day, newest recorded first.
extern const state::Family<ExpenseRange, state::StreamProvider<std::vector<Expense>>> expensesProvider;
// The sum of the range's amounts; 0 without expenses.
extern const state::Family<ExpenseRange, state::StreamProvider<double>> expenseTotalProvider;
// Spending per category, largest first. Uncategorised expenses form one group, and each
// category id without a category row one more.
extern const state::Family<ExpenseRange, state::StreamProvider<std::vector<ExpenseCategoryTotal>>> expenseByCategoryProvider;
// The last `months` calendar months, the current one last, zeros filled in. The months are
// fixed when the member is first read.
extern const state::Family<int, state::StreamProvider<std::vector<MonthTotal>>> expenseMonthlyTrendProvider;
// The shop's live categories by sort order (none first), then by lower-cased name.
extern const state::StreamProvider<std::vector<ExpenseCategory>> expenseCategoriesProvider;
// Active rows first, then by day of month; paused rows stay in the list.
extern const state::StreamProvider<std::vector<RecurringExpense>> recurringExpensesProvider;
// Whether the shop has any expense that is not deleted.
extern const state::StreamProvider<bool> hasAnyExpensesProvider;
// The days a report period sums expenses over; custom follows the held custom range.
extern const state::Family<ReportPeriod, state::Provider<ExpenseRange>> reportExpenseRangeProvider;

// The statements (shop id first), also used by the benchmarks.
SqlStatement expensesSql(const QString& shopId, const ExpenseRange& range);
SqlStatement expenseTotalSql(const QString& shopId, const ExpenseRange& range);
SqlStatement expenseByCategorySql(const QString& shopId, const ExpenseRange& range);
SqlStatement expenseMonthlySql(const QString& shopId, const QDate& firstMonth);
// The `months` months ending with the month of `today`, laid out from a query's rows.
std::vector<MonthTotal> monthlyTrend(const Rows& rows, const QDate& today, int months);

}  // namespace zanvo
