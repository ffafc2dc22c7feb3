/*
 * Checks the read side of expenses: live providers that turn stored rows into lists, totals,
 * category groups, a monthly trend and report ranges. A test lays down rows, opens a container
 * with or without a shop, and reads the providers, which are keyed by a range of days where
 * needed. Deleted expenses and those of another shop must stay out of the results, while rows with
 * missing or odd values are still read by fixed rules.
 */
#include "ExpenseFixture.h"

using namespace zanvo;

namespace {

class ExpenseQueries : public test::ExpenseFixture {};

// Both ends belong to the range: an expense on 1 or 31 January counts, one on 1 February does not.
const ExpenseRange kJanuary{QDate(2027, 1, 1), QDate(2027, 1, 31)};

TEST_F(ExpenseQueries, RangeBoundsGroupsAndTrend) {
  category("rent", "Rent", "rent", 1);
  category("old", "Old", "tax", 2, "2026-12-01T00:00:00.000Z");  // deleted, still named
  // The rows go in out of date order, so the order of the list below comes from the query and not
  // from insertion.
  expense("last-day", 100, "2027-01-31", "rent");
  expense("next-day", 999, "2027-02-01", "rent");
  expense("first-day", 50, "2027-01-01");
  expense("of-old", 25, "2027-01-11", "old");
  expense("ghost", 7, "2027-01-12", "no-such-category");
  expense("deleted", 1000, "2027-01-05", {}, "shop1", "2027-01-06T00:00:00.000Z");
  expense("other-shop", 5000, "2027-01-05", {}, "shop2");
  // Six months back from January 2027 begin with August 2026, so 3 August is inside the trend and
  // 31 July falls just before it.
  expense("aug", 10, "2026-08-03");
  expense("jul", 3, "2026-07-31");
  auto& c = container();

  std::vector<QString> ids;
  for (const auto& e : read(c, expensesProvider(kJanuary))) ids.push_back(e.id);
  // Newest day first: the 31st, 12th, 11th and 1st.
  EXPECT_EQ(ids, (std::vector<QString>{"last-day", "ghost", "of-old", "first-day"}));
  // 100 + 7 + 25 + 50 = 182; the deleted 1000, the other shop's 5000 and February's 999 are left
  // out.
  EXPECT_DOUBLE_EQ(read(c, expenseTotalProvider(kJanuary)), 182);

  const auto groups = read(c, expenseByCategoryProvider(kJanuary));
  // Groups run from the largest total down. An expense without a category and one with an unknown
  // category id both show as Uncategorised but remain two groups of 50 and 7, not one of 57.
  EXPECT_EQ(groups, (std::vector<ExpenseCategoryTotal>{{"Rent", QString("rent"), 100},
                                                       {"Uncategorised", std::nullopt, 50},
                                                       {"Old", QString("tax"), 25},
                                                       {"Uncategorised", std::nullopt, 7}}));

  // Read in January 2027: August 2026 to January 2027, zeros filled in.
  EXPECT_EQ(read(c, expenseMonthlyTrendProvider(6)),
            (std::vector<MonthTotal>{{"2026-08", 10}, {"2026-09", 0}, {"2026-10", 0}, {"2026-11", 0}, {"2026-12", 0},
                                     {"2027-01", 182}}));
  // Asking for zero months gives an empty list, not an error.
  EXPECT_TRUE(read(c, expenseMonthlyTrendProvider(0)).empty());

  const auto rows = read(c, expensesProvider(kJanuary));
  EXPECT_EQ(rows[0].categoryName, "Rent");
  // Only the day is stored, and it is read back as local midnight.
  EXPECT_EQ(rows[0].expenseDate, QDateTime(QDate(2027, 1, 31), QTime(0, 0), Qt::LocalTime));
  EXPECT_EQ(rows[2].categoryName, "Old");
  EXPECT_FALSE(rows[3].categoryId.has_value());
}

TEST_F(ExpenseQueries, LiveAndSoftDeleteTurnsHasAnyFalse) {
  // One container serves the whole test, so each later value has to reach a provider that was
  // already read before the write.
  auto& c = container();
  EXPECT_FALSE(read(c, hasAnyExpensesProvider));
  // The clock stands on 15 January 2027, which puts this expense inside kJanuary.
  const QString id = saveExpense({.shopId = "shop1", .amount = 40, .date = clock_->now()});
  EXPECT_TRUE(read(c, hasAnyExpensesProvider));
  EXPECT_DOUBLE_EQ(read(c, expenseTotalProvider(kJanuary)), 40);
  deleteExpense(id);
  EXPECT_FALSE(read(c, hasAnyExpensesProvider));
  EXPECT_DOUBLE_EQ(read(c, expenseTotalProvider(kJanuary)), 0);
  EXPECT_TRUE(read(c, expensesProvider(kJanuary)).empty());
}

TEST_F(ExpenseQueries, WithoutShopEveryProviderIsEmpty) {
  // Rows are present for shop1, so the empty results below come from the missing shop and not from
  // empty tables. read() also demands a value, so a provider that stayed loading would fail.
  expense("e", 10, "2027-01-10");
  category("c", "C");
  recurring("r", 5, 1);
  auto& c = container(std::nullopt);
  EXPECT_TRUE(read(c, expensesProvider(kJanuary)).empty());
  EXPECT_DOUBLE_EQ(read(c, expenseTotalProvider(kJanuary)), 0);
  EXPECT_TRUE(read(c, expenseByCategoryProvider(kJanuary)).empty());
  EXPECT_TRUE(read(c, expenseMonthlyTrendProvider(6)).empty());
  EXPECT_TRUE(read(c, expenseCategoriesProvider).empty());
  EXPECT_TRUE(read(c, recurringExpensesProvider).empty());
  EXPECT_FALSE(read(c, hasAnyExpensesProvider));
}

TEST_F(ExpenseQueries, CategoryAndRecurringOrder) {
  category("b", "banana", {}, 5);
  category("a", "Apple", {}, 5);
  category("n", "Zed", {}, {});  // no sort order: first
  category("x", "Gone", {}, 0, "2027-01-01T00:00:00.000Z");
  recurring("off", 1, 1, 0);
  recurring("null", 1, 1, QVariant());
  recurring("late", 1, 20);
  recurring("early", 1, 3);
  auto& c = container();
  std::vector<QString> cats, recs;
  for (const auto& x : read(c, expenseCategoriesProvider)) cats.push_back(x.id);
  for (const auto& x : read(c, recurringExpensesProvider)) recs.push_back(x.id);
  // Apple and banana tie on sort order 5, and the name decides, although banana was inserted
  // first. The deleted category is gone despite its order of 0.
  EXPECT_EQ(cats, (std::vector<QString>{"n", "a", "b"}));
  // Active rows come first, by day: 3, then 20. The other two both have day 1, so the day alone
  // would have put them at the top; a NULL flag sorts after 0.
  EXPECT_EQ(recs, (std::vector<QString>{"early", "late", "off", "null"}));
}

TEST_F(ExpenseQueries, RangesOfOneDayShareOneLiveQuery) {
  expense("e", 10, "2027-01-15");
  auto& c = container();
  // Five past midnight and 23:55 shrink to the same pair of dates and thus to the same provider
  // key. If the time stayed in the key, reading with the current time would keep opening new
  // queries.
  const ExpenseRange early = ExpenseRange::today(QDateTime(QDate(2027, 1, 15), QTime(0, 5), Qt::LocalTime));
  const ExpenseRange late = ExpenseRange::today(QDateTime(QDate(2027, 1, 15), QTime(23, 55), Qt::LocalTime));
  read(c, expensesProvider(early));
  // Counted after the first read, so a member added by the second one would show.
  const auto members = expensesProvider.memberCount();
  EXPECT_EQ(read(c, expensesProvider(late)).size(), 1u);
  EXPECT_EQ(expensesProvider.memberCount(), members);
}

TEST_F(ExpenseQueries, ReportRangeOfPeriods) {
  auto& c = container();
  EXPECT_EQ(c.read(reportExpenseRangeProvider(ReportPeriod::today)), ExpenseRange(day("2027-01-15"), day("2027-01-15")));
  // A week is seven days including today: 9 to 15 January.
  EXPECT_EQ(c.read(reportExpenseRangeProvider(ReportPeriod::week)), ExpenseRange(day("2027-01-09"), day("2027-01-15")));
  EXPECT_EQ(c.read(reportExpenseRangeProvider(ReportPeriod::month)), ExpenseRange(day("2027-01-01"), day("2027-01-15")));
  // With no custom range chosen, the custom period falls back to the month so far, which ends
  // today and not on the 31st.
  EXPECT_EQ(c.read(reportExpenseRangeProvider(ReportPeriod::custom)), ExpenseRange(day("2027-01-01"), day("2027-01-15")));
  c.read(customReportRangeProvider)
      .set(DateRange{QDateTime(day("2026-12-03"), QTime(0, 0)), QDateTime(day("2026-12-09"), QTime(0, 0))});
  EXPECT_EQ(c.read(reportExpenseRangeProvider(ReportPeriod::custom)), ExpenseRange(day("2026-12-03"), day("2026-12-09")));
}

TEST_F(ExpenseQueries, RowRules) {
  recurring("r", 9, QVariant(), QVariant());
  // A fractional day is cut, not rounded: 15.7 gives 15.
  insert("recurring_expenses", {{"id", "cut"}, {"shop_id", "shop1"}, {"day_of_month", 15.7}, {"is_active", 1}});
  category("c", "x");
  localStore().execute("UPDATE expense_categories SET name = NULL");
  expense("bad-date", 5, "not a date");
  insert("expenses", {{"id", "null-amount"}, {"shop_id", "shop1"}, {"expense_date", "2027-01-14"}});
  auto& c = container();
  const auto recs = read(c, recurringExpensesProvider);
  ASSERT_EQ(recs.size(), 2u);
  // The order of the two rows is not under test, so each is found by its id.
  const auto& nulls = recs[0].id == "r" ? recs[0] : recs[1];
  const auto& cut = recs[0].id == "cut" ? recs[0] : recs[1];
  // A NULL day reads as the 1st, and a NULL active flag as switched off.
  EXPECT_EQ(nulls.dayOfMonth, 1);
  EXPECT_FALSE(nulls.isActive);
  EXPECT_EQ(cut.dayOfMonth, 15);
  EXPECT_TRUE(cut.isActive);
  EXPECT_EQ(read(c, expenseCategoriesProvider).at(0).name, "");
  // Not a date: the row is kept and dated now (its text still keys no range).
  const auto all = rowsAs<Expense>(rows("SELECT * FROM expenses ORDER BY id"));
  // "bad-date" sorts before "null-amount", so it is the first row.
  EXPECT_EQ(all[0].expenseDate.date(), QDate(2027, 1, 15));
  // The row without an amount is the only one inside January, and its NULL reads as 0.
  EXPECT_DOUBLE_EQ(read(c, expensesProvider(kJanuary)).at(0).amount, 0);
}

}  // namespace
