/*
 * Checks the pure rules behind a dashboard: which days a period covers and how they are captioned,
 * which profit is shown, when the screen counts as loading, and several small display rules. The
 * current day or moment is passed in as an argument, so most results follow from the inputs alone.
 * Midnight is the exception, since it also depends on the machine's time zone. Range picking is a
 * small state machine, where the pick returned by one click is the input of the next.
 */
#include "core/dashboard/DashboardRules.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

TEST(DashboardRules, ResolvesEachPeriodToItsDays) {
  // Also passed with the today period, to show that a held range has no effect until the period is
  // custom.
  const DashCustomRange held{d(2025, 2, 10), d(2025, 2, 16)};
  struct Case {
    const char* what;
    DashPeriod period;
    std::optional<DashCustomRange> custom;
    QDate today;
    DashDays days;
    const char* caption;
  };
  const std::vector<Case> cases = {
      {"today", DashPeriod::today, held, d(2025, 3, 12), {d(2025, 3, 12), d(2025, 3, 12)}, "12 Mar"},
      {"yesterday is one day", DashPeriod::yesterday, {}, d(2025, 3, 12), {d(2025, 3, 11), d(2025, 3, 11)}, "11 Mar"},
      {"yesterday across a year", DashPeriod::yesterday, {}, d(2025, 1, 1), {d(2024, 12, 31), d(2024, 12, 31)}, "31 Dec"},
      {"7 days: today and six before", DashPeriod::week, {}, d(2025, 3, 3), {d(2025, 2, 25), d(2025, 3, 3)}, "25 Feb - 3 Mar"},
      {"this month so far", DashPeriod::month, {}, d(2025, 3, 12), {d(2025, 3, 1), d(2025, 3, 12)}, "1 Mar - 12 Mar"},
      {"this month on the 1st", DashPeriod::month, {}, d(2025, 3, 1), {d(2025, 3, 1), d(2025, 3, 1)}, "1 Mar"},
      {"custom held", DashPeriod::custom, held, d(2025, 3, 12), {d(2025, 2, 10), d(2025, 2, 16)}, "10 Feb - 16 Feb"},
      {"custom of one day", DashPeriod::custom, DashCustomRange{d(2025, 2, 9), d(2025, 2, 9)}, d(2025, 3, 12),
       {d(2025, 2, 9), d(2025, 2, 9)}, "9 Feb"},
      {"custom with nothing held", DashPeriod::custom, {}, d(2025, 3, 12), {d(2025, 3, 12), d(2025, 3, 12)}, "12 Mar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DashDays got = resolveDashRange(c.period, c.custom, c.today);
    EXPECT_EQ(got.from, c.days.from);
    EXPECT_EQ(got.to, c.days.to);
    EXPECT_EQ(dashRangeCaption(got), c.caption);
  }
}

TEST(DashboardRules, ProfitIsGrossUntilTheShopRecordsExpenses) {
  // Displayed profit is 1000 - 600 - 100 = 300, so uncosted revenue is left out; net profit then
  // takes off the 150 of expenses. Once hasExpenses is true, both give 150.
  ProfitSnapshot p{.revenue = 1000, .cost = 600, .expenses = 150, .hasExpenses = false, .uncosted = 100};
  EXPECT_DOUBLE_EQ(p.displayProfit(), 300);  // expenses of the period are not subtracted yet
  EXPECT_DOUBLE_EQ(p.netProfit(), 150);
  p.hasExpenses = true;
  EXPECT_DOUBLE_EQ(p.displayProfit(), 150);
  EXPECT_DOUBLE_EQ(ProfitSnapshot{}.displayProfit(), 0);
}

TEST(DashboardRules, LoadingUntilSyncedAndEveryListedProviderReady) {
  // The values are positional: sync status, user row, today's metrics, top sellers, recent sales.
  // A reordered struct would still compile, as four of them are plain flags.
  const DashboardReadiness ready{true, true, true, true, true};
  EXPECT_FALSE(isDashboardLoading(ready));
  struct Case {
    const char* what;
    DashboardReadiness r;
  };
  // Each row spoils one input and leaves the rest ready, so a check dropped from the rule fails
  // under its own name. An unknown sync status waits just as false does.
  const std::vector<Case> waiting = {
      {"sync status unknown", {std::nullopt, true, true, true, true}},
      {"never synced", {false, true, true, true, true}},
      {"user row", {true, false, true, true, true}},
      {"today's metrics", {true, true, false, true, true}},
      {"top sellers", {true, true, true, false, true}},
      {"recent sales", {true, true, true, true, false}},
  };
  for (const Case& c : waiting) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(isDashboardLoading(c.r));
  }
}

TEST(DashboardRules, SmallRulesAsTables) {
  // Each further column needs 177 more width (342, 519, 696), up to four columns. A negative width
  // still gives one.
  for (auto [width, columns] : std::vector<std::pair<int, int>>{
           {0, 1}, {341, 1}, {342, 2}, {518, 2}, {519, 3}, {695, 3}, {696, 4}, {2000, 4}, {-50, 1}}) {
    SCOPED_TRACE(width);
    EXPECT_EQ(metricsGridColumns(width), columns);
  }
  // One decimal at most, dropped when it is zero. 1250 g is an exact tie at 1.25 and must round up
  // to 1.3.
  for (auto [grams, text] : std::vector<std::pair<double, QString>>{
           {2000, "2"}, {1500, "1.5"}, {300, "0.3"}, {1000, "1"}, {0, "0"}, {1249, "1.2"}, {1250, "1.3"}}) {
    SCOPED_TRACE(grams);
    EXPECT_EQ(kilogramsText(grams), text);
  }
  for (auto [name, first] : std::vector<std::pair<std::optional<QString>, QString>>{
           {QString("Ayesha Khan"), "Ayesha"}, {QString("Bilal"), "Bilal"}, {QString(""), ""}, {std::nullopt, ""},
           {QString("  Sana  Ali "), "Sana"}}) {
    EXPECT_EQ(greetingName(name), first);
  }
  // The limit is strict: exactly 0.5 shows no notice.
  EXPECT_FALSE(showsMissingCostNotice(0.5));
  EXPECT_TRUE(showsMissingCostNotice(0.51));
  EXPECT_TRUE(isOutOfStock(0));
  EXPECT_TRUE(isOutOfStock(-2));
  EXPECT_FALSE(isOutOfStock(1));
  // The refund flag is tested before the payment method, so a refunded udhari sale counts as a
  // refund.
  EXPECT_EQ(recentSaleKind(true, "udhari"), RecentSaleKind::refund);
  EXPECT_EQ(recentSaleKind(false, "udhari"), RecentSaleKind::udhari);
  EXPECT_EQ(recentSaleKind(false, "cash"), RecentSaleKind::sale);
}

TEST(DashboardRules, RangePickerClicks) {
  const RangePick none;
  const RangePick started = nextRangePick(none, d(2025, 3, 5));
  EXPECT_EQ(started, (RangePick{d(2025, 3, 5), QDate()}));
  // A single click already yields a usable range of one day, although the pick's end is still
  // unset.
  EXPECT_EQ(pickedRange(started), (DashCustomRange{d(2025, 3, 5), d(2025, 3, 5)}));
  const RangePick done = nextRangePick(started, d(2025, 3, 9));
  EXPECT_EQ(done, (RangePick{d(2025, 3, 5), d(2025, 3, 9)}));
  EXPECT_EQ(pickedRange(done), (DashCustomRange{d(2025, 3, 5), d(2025, 3, 9)}));
  EXPECT_EQ(nextRangePick(started, d(2025, 3, 5)), (RangePick{d(2025, 3, 5), d(2025, 3, 5)}));  // one day
  EXPECT_EQ(nextRangePick(started, d(2025, 3, 1)), (RangePick{d(2025, 3, 1), QDate()}));      // before: again
  EXPECT_EQ(nextRangePick(done, d(2025, 3, 20)), (RangePick{d(2025, 3, 20), QDate()}));       // after a range: again
  EXPECT_FALSE(pickedRange(none));
}

TEST(DashboardRules, NextMidnightIsLocal) {
  // Karachi is UTC+5: 18:59:59 UTC is one second before local midnight.
  const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(18, 59, 59), Qt::UTC);
  EXPECT_EQ(msUntilNextLocalMidnight(now), 1000);
  // At midnight itself the wait is a full day, not zero, so a timer armed at that moment does not
  // fire again at once.
  EXPECT_EQ(msUntilNextLocalMidnight(QDateTime(QDate(2025, 3, 1), QTime(19, 0), Qt::UTC)), 24LL * 3600 * 1000);
}

}  // namespace
