/*
 * Builds the expense statements and turns their rows into live values. Each live provider gives
 * shopQuery an empty value, a function that builds the statement for the current shop and a
 * function that converts the rows. Both ends of a range are included, and days are compared as
 * text, which works because YYYY-MM-DD sorts in date order. The report range provider runs no SQL:
 * it turns a period into an ExpenseRange, the same type that keys the range families.
 */
#include "data/expenses/ExpenseQueries.h"

#include "data/shared/Clock.h"
#include "data/shared/Session.h"

#include <QHash>

namespace zanvo {

namespace {

// Cuts 2026-08-01 to 2026-08, the form substr gives in expenseMonthlySql. monthlyTrend matches the
// two as text, so a change to one needs the same change in the other.
QString monthLabel(const QDate& firstOfMonth) { return ymd(firstOfMonth).left(7); }

}  // namespace

// The left joins keep an expense whose category or user row is missing; the joined names are then
// NULL. The deleted_at test covers the expense alone, so an expense still shows the name of a
// category that was marked deleted later.
SqlStatement expensesSql(const QString& shopId, const ExpenseRange& range) {
  return {QStringLiteral("SELECT e.*, c.name AS category_name, c.icon_key AS category_icon_key, "
                         "u.full_name AS created_by_name FROM expenses e "
                         "LEFT JOIN expense_categories c ON c.id = e.category_id "
                         "LEFT JOIN users u ON u.id = e.created_by "
                         "WHERE e.shop_id = ? AND e.deleted_at IS NULL AND e.expense_date >= ? AND e.expense_date <= ? "
                         "ORDER BY e.expense_date DESC, e.created_at DESC"),
          {shopId, range.fromIso(), range.toIso()}};
}

// SUM over no rows is NULL in SQL; COALESCE makes it 0, so the statement gives one usable row even
// for an empty range.
SqlStatement expenseTotalSql(const QString& shopId, const ExpenseRange& range) {
  return {QStringLiteral("SELECT COALESCE(SUM(amount), 0) AS total FROM expenses "
                         "WHERE shop_id = ? AND deleted_at IS NULL AND expense_date >= ? AND expense_date <= ?"),
          {shopId, range.fromIso(), range.toIso()}};
}

// Grouping by the category id as well as the name keeps two categories that share a name as two
// rows instead of merging their totals.
SqlStatement expenseByCategorySql(const QString& shopId, const ExpenseRange& range) {
  return {QStringLiteral("SELECT COALESCE(c.name, 'Uncategorised') AS category_name, c.icon_key AS icon_key, "
                         "SUM(e.amount) AS total FROM expenses e "
                         "LEFT JOIN expense_categories c ON c.id = e.category_id "
                         "WHERE e.shop_id = ? AND e.deleted_at IS NULL AND e.expense_date >= ? AND e.expense_date <= ? "
                         "GROUP BY e.category_id, c.name, c.icon_key ORDER BY total DESC"),
          {shopId, range.fromIso(), range.toIso()}};
}

// There is no upper bound, so expenses dated in later months come back too; monthlyTrend leaves
// them out because it looks up only its own labels. A month without expenses gives no row here.
SqlStatement expenseMonthlySql(const QString& shopId, const QDate& firstMonth) {
  return {QStringLiteral("SELECT substr(expense_date, 1, 7) AS ym, SUM(amount) AS total FROM expenses "
                         "WHERE shop_id = ? AND deleted_at IS NULL AND expense_date >= ? GROUP BY ym ORDER BY ym"),
          {shopId, ymd(firstMonth)}};
}

// Walks the wanted months rather than the rows, so gaps are filled and the order does not depend
// on the query. With today 2026-02-10 and 3 months the labels are 2025-12, 2026-01 and 2026-02,
// and a month without a row gets 0. Zero or negative months give an empty list.
std::vector<MonthTotal> monthlyTrend(const Rows& rows, const QDate& today, int months) {
  std::vector<MonthTotal> out;
  if (months <= 0) return out;
  QHash<QString, double> byMonth;
  for (const auto& r : rows) {
    if (auto ym = rowread::optText(r, QStringLiteral("ym"))) byMonth.insert(*ym, rowread::optReal(r, QStringLiteral("total")).value_or(0));
  }
  const QDate current(today.year(), today.month(), 1);
  out.reserve(months);
  for (int i = months - 1; i >= 0; --i) {
    const QString label = monthLabel(current.addMonths(-i));
    out.push_back({label, byMonth.value(label, 0)});
  }
  return out;
}

// The range is captured by value because the stream function is kept in the returned provider and
// runs after the reference parameter is gone. The other families capture their keys the same way.
const state::Family<ExpenseRange, state::StreamProvider<std::vector<Expense>>> expensesProvider{
    "expensesProvider", [](const ExpenseRange& range) {
      return state::StreamProvider<std::vector<Expense>>{
          "expensesProvider",
          [range](state::Ref& ref, state::StreamSink<std::vector<Expense>> sink) {
            shopQuery(ref, sink, {}, [&](const QString& shop) { return expensesSql(shop, range); }, &rowsAs<Expense>);
          },
          state::keepAlive};
    }};

const state::Family<ExpenseRange, state::StreamProvider<double>> expenseTotalProvider{
    "expenseTotalProvider", [](const ExpenseRange& range) {
      return state::StreamProvider<double>{
          "expenseTotalProvider",
          [range](state::Ref& ref, state::StreamSink<double> sink) {
            shopQuery(ref, sink, 0.0, [&](const QString& shop) { return expenseTotalSql(shop, range); },
                      [](const Rows& rows) -> double {
                        // The statement gives a row even without expenses, so this check and the
                        // fallback below only guard against an unusual result.
                        if (rows.empty()) return 0;
                        return rowread::optReal(rows.front(), QStringLiteral("total")).value_or(0);
                      });
          },
          state::keepAlive};
    }};

// The statement does the grouping and sorting, so the rows only need converting one by one.
const state::Family<ExpenseRange, state::StreamProvider<std::vector<ExpenseCategoryTotal>>> expenseByCategoryProvider{
    "expenseByCategoryProvider", [](const ExpenseRange& range) {
      return state::StreamProvider<std::vector<ExpenseCategoryTotal>>{
          "expenseByCategoryProvider",
          [range](state::Ref& ref, state::StreamSink<std::vector<ExpenseCategoryTotal>> sink) {
            shopQuery(ref, sink, {}, [&](const QString& shop) { return expenseByCategorySql(shop, range); },
                      &rowsAs<ExpenseCategoryTotal>);
          },
          state::keepAlive};
    }};

const state::Family<int, state::StreamProvider<std::vector<MonthTotal>>> expenseMonthlyTrendProvider{
    "expenseMonthlyTrendProvider", [](const int& months) {
      return state::StreamProvider<std::vector<MonthTotal>>{
          "expenseMonthlyTrendProvider",
          [months](state::Ref& ref, state::StreamSink<std::vector<MonthTotal>> sink) {
            // One reading of today feeds both the query's lower bound and the labels, so the two
            // describe the same months.
            const QDate today = localDate(clock().now());
            // For 6 months in August 2026 this goes back 5 months, to 2026-03-01. A count below 1
            // is treated as 1 to keep the bound out of the future; monthlyTrend still returns an
            // empty list for it.
            const QDate first = QDate(today.year(), today.month(), 1).addMonths(-(qMax(months, 1) - 1));
            shopQuery(ref, sink, {}, [&](const QString& shop) { return expenseMonthlySql(shop, first); },
                      [today, months](const Rows& rows) { return monthlyTrend(rows, today, months); });
          },
          state::keepAlive};
    }};

// Sorting by lower(name) puts "apple" before "Banana", where plain text order would put the
// capital first.
const state::StreamProvider<std::vector<ExpenseCategory>> expenseCategoriesProvider{
    "expenseCategoriesProvider",
    [](state::Ref& ref, state::StreamSink<std::vector<ExpenseCategory>> sink) {
      shopQuery(ref, sink, {}, [](const QString& shop) {
        return SqlStatement{QStringLiteral("SELECT * FROM expense_categories WHERE shop_id = ? AND deleted_at IS NULL "
                                           "ORDER BY sort_order ASC, lower(name) ASC"),
                            {shop}};
      }, &rowsAs<ExpenseCategory>);
    },
    state::keepAlive};

// Sorting is_active downwards puts the stored 1 before 0. The left join keeps a recurring expense
// that has no category in the list.
const state::StreamProvider<std::vector<RecurringExpense>> recurringExpensesProvider{
    "recurringExpensesProvider",
    [](state::Ref& ref, state::StreamSink<std::vector<RecurringExpense>> sink) {
      shopQuery(ref, sink, {}, [](const QString& shop) {
        return SqlStatement{QStringLiteral("SELECT r.*, c.name AS category_name FROM recurring_expenses r "
                                           "LEFT JOIN expense_categories c ON c.id = r.category_id "
                                           "WHERE r.shop_id = ? AND r.deleted_at IS NULL "
                                           "ORDER BY r.is_active DESC, r.day_of_month ASC"),
                            {shop}};
      }, &rowsAs<RecurringExpense>);
    },
    state::keepAlive};

// EXISTS can stop at the first matching row, so this stays cheaper than counting a long expense
// history. It gives one row holding 0 or 1, and no row at all reads as false.
const state::StreamProvider<bool> hasAnyExpensesProvider{
    "hasAnyExpensesProvider",
    [](state::Ref& ref, state::StreamSink<bool> sink) {
      shopQuery(ref, sink, false, [](const QString& shop) {
        return SqlStatement{QStringLiteral("SELECT EXISTS (SELECT 1 FROM expenses WHERE shop_id = ? AND deleted_at IS NULL) AS has_any"),
                            {shop}};
      }, [](const Rows& rows) { return !rows.empty() && rowread::optInt(rows.front(), QStringLiteral("has_any")).value_or(0) == 1; });
    },
    state::keepAlive};

// Only the custom member watches the held range, so picking another range recomputes that member
// and leaves the other periods alone.
const state::Family<ReportPeriod, state::Provider<ExpenseRange>> reportExpenseRangeProvider{
    "reportExpenseRangeProvider", [](const ReportPeriod& period) {
      return state::Provider<ExpenseRange>{
          "reportExpenseRangeProvider",
          [period](state::Ref& ref) {
            std::optional<DateRange> custom;
            if (period == ReportPeriod::custom) custom = ref.watch(customReportRangeProvider).state();
            const LocalDaySpan span = reportPeriodDays(period, clock().now(), custom);
            // The span's first and last day become the two bounds, and the statements count both
            // of them in.
            return ExpenseRange{span.first, span.last};
          },
          state::keepAlive};
    }};

}  // namespace zanvo
