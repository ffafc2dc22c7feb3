/*
 * Writes sales, lines and deals straight into the store and checks the figures that the report
 * providers publish from them. Expected values are either worked out by hand or, in the page test,
 * computed afresh over the same rows. `first` waits for a provider's first value, while `becomes`
 * waits for a value to arrive after rows or the range change, so a test that checks following has
 * to read the provider before making its change. Dates hang on the fixture's fixed clock, noon on
 * 12 March 2025 in Karachi; moving it would shift what today, week and month cover.
 */
#include "ReportFixture.h"
#include "data/reports/ReportArchiveSizeQueries.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {

class ReportQueries : public ReportFixture {};

TEST_F(ReportQueries, RefundLowersTheDayOfItsSaleUnderItsOwnMethod) {
  // Sold yesterday for cash, 200 refunded today by card: yesterday shows 800, today nothing.
  sale({"s1", "2025-03-11T18:00", 1000});
  sale({"r1", "2025-03-12T09:00", 200, "card", 1, "s1"});
  setRange(QDate(2025, 3, 11), QDate(2025, 3, 11));

  const ReportSummary summary = first(reportSummaryProvider(ReportPeriod::custom));
  // The fields run total, udhari, cash, card, other. The refund is booked under its own method, so
  // card goes negative while cash keeps the full 1,000, and the parts still add up to 800.
  EXPECT_EQ(summary, (ReportSummary{800, 0, 1000, -200, 0}));
  const ReportProfit profit = first(reportProfitProvider(ReportPeriod::custom));
  EXPECT_EQ(profit.revenue, 800);
  EXPECT_EQ(profit.saleCount, 1);
  EXPECT_EQ(profit.avgSale, 800);
  EXPECT_EQ(first(reportSummaryProvider(ReportPeriod::today)), ReportSummary{});
  // The week runs from 6 to 12 March and holds both the sale's day and the refund's, so the refund
  // must be taken off once: 1,000 - 200 = 800.
  EXPECT_EQ(first(reportProfitProvider(ReportPeriod::week)).revenue, 800);
}

// A live refund finds its original in the archive as well. The 100 comes off 2 November, 500 - 100
// = 400, and leaves today with the orphan's -50 alone.
TEST_F(ReportQueries, RefundOfAnArchivedSaleIsDatedByIt) {
  sale({"old", "2024-11-02T10:00", 500}, /*archived=*/true);
  sale({"r", "2025-03-12T09:00", 100, "cash", 1, "old"});
  sale({"orphan", "2025-03-12T10:00", 50, "cash", 1, "gone"});  // its sale is nowhere: its own day
  EXPECT_EQ(first(reportSummaryProvider(ReportPeriod::today)).total, -50);
  setRange(QDate(2024, 11, 2), QDate(2024, 11, 2));
  EXPECT_EQ(first(reportSummaryProvider(ReportPeriod::custom)).total, 400);
}

TEST_F(ReportQueries, PiecesAndGramsAndSaleCount) {
  sale({"s1", "2025-03-12T10:00", 300});
  line({"l1", "s1", "Rice", QVariant(), QVariant(), 1500, 200});
  line({"l2", "s1", "Soap", "Large", 3, QVariant(), 100});
  sale({"s2", "2025-03-12T11:00", 40, "cash", QVariant()});  // unknown kind: money counts, not a sale
  const ReportProfit p = first(reportProfitProvider(ReportPeriod::today));
  // Pieces and weight are kept apart: the 1,500 g line adds 1.5 to kg and nothing to units, so the
  // 3 comes from the Soap line alone.
  EXPECT_EQ(p.units, 3);
  EXPECT_DOUBLE_EQ(p.kg, 1.5);
  EXPECT_EQ(p.saleCount, 1);
  EXPECT_EQ(p.revenue, 340);
  // The average divides all revenue by the counted sales, 340 / 1, so money from the row of
  // unknown kind raises it.
  EXPECT_EQ(p.avgSale, 340);
}

// Each case sells one line for 100, either 2 pieces or a weight in grams. A snapshot above 0 wins
// (2 x 40 = 80, or 0.5 kg x 200 = 100). Otherwise a line sold by the piece falls back on the
// size's cost (2 x 30 = 60), and a line left without a cost puts its whole 100 into uncosted.
TEST_F(ReportQueries, WhichLinesHaveACost) {
  struct Case {
    const char* what;
    QVariant snapshot;
    QVariant sizeCost;  // invalid: no size row
    QVariant grams;
    double cost;
    double uncosted;
  };
  const Case cases[] = {
      {"snapshot", 40, 90, QVariant(), 80, 0},
      {"snapshot 0, size cost", 0, 30, QVariant(), 60, 0},
      {"snapshot NULL, size cost", QVariant(), 30, QVariant(), 60, 0},
      {"snapshot 0, size cost 0", 0, 0, QVariant(), 0, 100},
      {"snapshot 0, size cost NULL", 0, QVariant(QMetaType(QMetaType::Double)), QVariant(), 0, 100},
      {"snapshot 0, no size", 0, QVariant(), QVariant(), 0, 100},
      {"weighed, size cost ignored", 0, 30, 500, 0, 100},
      {"weighed with snapshot per kg", 200, 30, 500, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restarts the fixture for each case, because the cases reuse the ids v1, s and l. TearDown
    // also clears the cached container pointer, so the next read does not go to the previous
    // case's container.
    TearDown();
    SetUp();
    // A QVariant built from a type alone is null but still valid, so the "size cost NULL" case
    // does write a size row with no cost. In the "no size" cases the line names v1 although no
    // such row exists.
    if (c.sizeCost.isValid()) size("v1", c.sizeCost);
    sale({"s", "2025-03-12T10:00", 100});
    line({"l", "s", "Tea", QVariant(), c.grams.isValid() ? QVariant() : QVariant(2), c.grams, 100, c.snapshot, "v1"});
    const ReportProfit p = first(reportProfitProvider(ReportPeriod::today));
    EXPECT_DOUBLE_EQ(p.cost, c.cost);
    EXPECT_DOUBLE_EQ(p.uncosted, c.uncosted);
    // Uncosted takings are kept out of the profit rather than counted as pure gain: with a
    // snapshot of 40 the profit is 100 - 80 = 20, and with no cost at all it is 0, not 100.
    EXPECT_DOUBLE_EQ(p.grossProfit, 100 - c.cost - c.uncosted);
  }
}

TEST_F(ReportQueries, RefundLinesCountNegative) {
  sale({"s1", "2025-03-12T09:00", 500});
  line({"l1", "s1", "Tea", QVariant(), 5, QVariant(), 500, 60});
  sale({"r1", "2025-03-12T10:00", 200, "cash", 1, "s1"});
  line({"l2", "r1", "Tea", QVariant(), 2, QVariant(), 200, 60});
  const ReportProfit p = first(reportProfitProvider(ReportPeriod::today));
  // Refund lines are stored with positive numbers and turned negative by is_return: 5 - 2 = 3
  // pieces, 500 - 200 = 300 taken, and 3 x 60 = 180 of cost.
  EXPECT_EQ(p.units, 3);
  EXPECT_EQ(p.grossRevenue, 300);
  EXPECT_EQ(p.cost, 180);
  const auto top = first(reportTopProductsProvider(ReportPeriod::today));
  ASSERT_EQ(top.size(), 1u);
  // Sale and refund lines of the same product net into one entry instead of showing as two.
  EXPECT_EQ(top[0], (ReportTopProduct{"Tea", std::nullopt, 3, 0, 300}));
}

// The day is cut into 24 hours, while week, month and custom ranges are cut into days.
TEST_F(ReportQueries, TrendBuckets) {
  sale({"a", "2025-03-12T09:30", 100});
  sale({"b", "2025-03-12T14:10", 250});
  sale({"c", "2025-03-06T12:00", 70});   // Thursday, the first day of the week
  sale({"d", "2025-03-05T12:00", 999});  // the day before it
  sale({"e", "2025-03-20T12:00", 40});   // dated after today: counted, no bucket
  const auto today = first(reportTrendProvider(ReportPeriod::today));
  ASSERT_EQ(today.size(), 24u);
  for (int h = 0; h < 24; ++h) EXPECT_EQ(today[h].label, QString::asprintf("%02d", h));
  EXPECT_EQ(today[9].revenue, 100);
  EXPECT_EQ(today[14].revenue, 250);

  const auto week = first(reportTrendProvider(ReportPeriod::week));
  QStringList labels;
  for (const auto& b : week) labels << b.label;
  EXPECT_EQ(labels, QStringList({"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"}));
  EXPECT_EQ(week.front().revenue, 70);
  // The last bucket is today, 100 + 250. The sale of 20 March must not be folded into it.
  EXPECT_EQ(week.back().revenue, 350);

  const auto month = first(reportTrendProvider(ReportPeriod::month));
  // The month's buckets stop at today, so 12 March gives 12 of them, and index 4 is the 5th.
  ASSERT_EQ(month.size(), 12u);
  EXPECT_EQ(month.front().label, "1");
  EXPECT_EQ(month[4].revenue, 999);
  // 100 + 250 + 70 + 999 + 40 = 1,459, which is 40 more than the month's buckets add up to.
  EXPECT_EQ(first(reportComparisonProvider(ReportPeriod::month)).current, 1459);  // e counts in the sum

  setRange(QDate(2025, 1, 30), QDate(2025, 2, 2));
  QStringList custom;
  for (const auto& b : first(reportTrendProvider(ReportPeriod::custom))) custom << b.label;
  // Both ends of the range get a bucket, and the labels are days of the month, so they start again
  // at 1 when the range crosses into February.
  EXPECT_EQ(custom, QStringList({"30", "31", "1", "2"}));
}

// Products are grouped by name and label together, so the two Tea sizes stay separate, and both
// lists run from the highest revenue down. A missing product name shows as "Unknown" and a missing
// deal name as "Deal".
TEST_F(ReportQueries, TopProductsAndDeals) {
  sale({"s1", "2025-03-12T09:00", 900});
  line({"l1", "s1", "Tea", "Small", 1, QVariant(), 100});
  line({"l2", "s1", "Tea", "Large", 2, QVariant(), 400});
  line({"l3", "s1", QVariant(), QVariant(), 1, QVariant(), 50});
  line({"l4", "s1", "Gone", QVariant(), 1, QVariant(), 0});  // nothing earned: left out
  deal("d1", "s1", "Family Pack", 2, 300);
  deal("d2", "s1", "FAMILY PACK", 1, 150);
  deal("d3", "s1", QVariant(), 1, 50);
  const auto top = first(reportTopProductsProvider(ReportPeriod::today));
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0], (ReportTopProduct{"Tea", QString("Large"), 2, 0, 400}));
  EXPECT_EQ(top[1], (ReportTopProduct{"Tea", QString("Small"), 1, 0, 100}));
  EXPECT_EQ(top[2].name, "Unknown");
  const auto deals = first(reportTopDealsProvider(ReportPeriod::today));
  ASSERT_EQ(deals.size(), 2u);
  // Deal names that differ in case alone are merged: 2 + 1 units and 300 + 150. The comparison is
  // made in lower case so that the test does not depend on which spelling is shown.
  EXPECT_EQ(deals[0].name.toLower(), "family pack");
  EXPECT_EQ(deals[0].units, 3);
  EXPECT_EQ(deals[0].revenue, 450);
  EXPECT_EQ(deals[1], (DealSalesStat{"Deal", 1, 50}));
}

TEST_F(ReportQueries, SaleHeldLiveAndArchivedCountsOnce) {
  // A 1,000 sale of 2 Tea at cost 400, kept on the device and also downloaded into the archive.
  for (bool archived : {false, true}) {
    // Both copies carry the same ids, in the live tables and in the archive tables. Counting both
    // would double the figures below, for example a cost of 1,600 instead of 2 x 400 = 800.
    sale({"s1", "2025-01-10T12:00", 1000}, archived);
    line({"l1", "s1", "Tea", QVariant(), 2, QVariant(), 1000, 400}, archived);
  }
  // The deal is stored once, so a count of 2 units would mean it had been paired with both copies
  // of its sale.
  deal("d1", "s1", "Tea pair", 1, 1000);
  setRange(QDate(2025, 1, 10), QDate(2025, 1, 10));
  const ReportProfit p = first(reportProfitProvider(ReportPeriod::custom));
  EXPECT_EQ(p.revenue, 1000);
  EXPECT_EQ(p.saleCount, 1);
  EXPECT_EQ(p.grossRevenue, 1000);
  EXPECT_EQ(p.cost, 800);
  EXPECT_EQ(p.units, 2);
  EXPECT_EQ(first(reportSummaryProvider(ReportPeriod::custom)).total, 1000);
  const auto deals = first(reportTopDealsProvider(ReportPeriod::custom));
  ASSERT_EQ(deals.size(), 1u);
  EXPECT_EQ(deals[0].units, 1);
  EXPECT_EQ(first(reportTopProductsProvider(ReportPeriod::custom)).at(0).units, 2);
  EXPECT_EQ(first(reportComparisonProvider(ReportPeriod::custom)).current, 1000);
}

TEST_F(ReportQueries, ComparisonWithThePeriodBefore) {
  sale({"a", "2025-03-10T10:00", 300});
  sale({"b", "2025-03-03T10:00", 120});
  sale({"c", "2025-03-09T23:30", 80});
  sale({"y", "2025-03-11T10:00", 45});
  sale({"f", "2025-02-14T10:00", 10});
  EXPECT_EQ(first(reportComparisonProvider(ReportPeriod::today)), (ReportComparison{0, 45}));
  // This month is 300 + 120 + 80 + 45 = 545, set against the 10 of February.
  EXPECT_EQ(first(reportComparisonProvider(ReportPeriod::month)), (ReportComparison{545, 10}));
  // Custom without a range reports the month and compares with nothing.
  EXPECT_EQ(first(reportComparisonProvider(ReportPeriod::custom)), (ReportComparison{545, 0}));
  setRange(QDate(2025, 3, 10), QDate(2025, 3, 16));
  // The seven days from 10 March hold 300 + 45, and the seven before them 120 + 80, with the sale
  // at 23:30 on the 9th still on the earlier side. The custom comparison was already read without
  // a range, so the test waits for it to change.
  EXPECT_TRUE(becomes(reportComparisonProvider(ReportPeriod::custom), ReportComparison{345, 200}));
}

TEST_F(ReportQueries, FiguresFollowTheArchive) {
  // The comparison and the trend must move with the archive, as the revenue beside them does.
  setRange(QDate(2024, 11, 1), QDate(2024, 11, 3));
  const ReportPeriod custom = ReportPeriod::custom;
  // Reading both figures while the archive is empty makes the later checks prove that they move,
  // not merely that a first read is right.
  EXPECT_EQ(first(reportComparisonProvider(custom)).current, 0);
  EXPECT_EQ(first(reportTrendProvider(custom)).at(1).revenue, 0);
  sale({"old", "2024-11-02T10:00", 700}, /*archived=*/true);
  EXPECT_TRUE(becomes(reportComparisonProvider(custom), ReportComparison{700, 0}));
  EXPECT_TRUE(becomes(reportTrendProvider(custom), std::vector<TrendBucket>{{"1", 0}, {"2", 700}, {"3", 0}}));
  clearReportArchive(QStringLiteral("shop1"));
  EXPECT_TRUE(becomes(reportComparisonProvider(custom), ReportComparison{0, 0}));
  EXPECT_TRUE(becomes(reportTrendProvider(custom), std::vector<TrendBucket>{{"1", 0}, {"2", 0}, {"3", 0}}));
}

TEST_F(ReportQueries, OtherShopsAndMethods) {
  sale({"a", "2025-03-12T10:00", 100, QVariant()});
  sale({"b", "2025-03-12T10:00", 20, "udhari"});
  sale({"c", "2025-03-12T10:00", 7, "easypaisa"});
  sale({"d", "2025-03-12T10:00", 5, "Cash"});
  sale({"x", "2025-03-12T10:00", 1000, "cash", 0, QVariant(), "shop2"});
  // A missing method counts as cash. Method names match by exact case, so "Cash" joins easypaisa
  // under other, 7 + 5 = 12, and the other shop's 1,000 stays out.
  EXPECT_EQ(first(reportSummaryProvider(ReportPeriod::today)), (ReportSummary{132, 20, 100, 0, 12}));
}

TEST_F(ReportQueries, UdhariCountsOnlyWhatWentOnTheAccount) {
  // Rs 640 on udhari with Rs 500 paid at the counter; refunds of it: Rs 80 of which the ledger
  // took back Rs 17.50 (the rest given back in cash), and Rs 40 that wrote no credit at all.
  struct Case {
    const char* what;
    std::vector<const char*> refunds;
    ReportSummary expected;
  };
  // The sale puts 640 - 500 = 140 on udhari and 500 in cash. A refund lowers udhari by its ledger
  // credit and cash by the rest: r1 gives 140 - 17.5 = 122.5 and 500 - 62.5 = 437.5, while r2
  // takes its whole 40 from cash.
  const Case cases[] = {
      {"sale alone", {}, {640, 140, 500, 0, 0}},
      {"refund with a credit", {"r1"}, {560, 122.5, 437.5, 0, 0}},
      {"refund without one", {"r2"}, {600, 140, 460, 0, 0}},
      {"both", {"r1", "r2"}, {520, 122.5, 397.5, 0, 0}},
  };
  for (const Case& k : cases) {
    // Rows are cleared without restarting the fixture, so the ids can be reused while the same
    // provider stays in use. It may still show the previous case's value, hence the wait with
    // `becomes` below.
    localStore().execute("DELETE FROM sales");
    localStore().execute("DELETE FROM credit_transactions");
    sale({"u", "2025-03-12T10:00", 640, "udhari"});
    localStore().execute("UPDATE sales SET amount_paid = 500 WHERE id = 'u'");
    for (const char* r : k.refunds) {
      if (QString(r) == "r1") {
        sale({"r1", "2025-03-12T11:00", 80, "udhari", 1, "u"});
        insert("credit_transactions", {{"id", "ct1"}, {"shop_id", "shop1"}, {"credit_account_id", "acc1"},
                                       {"transaction_type", "credit"}, {"amount", 17.5}, {"sale_id", "r1"}});
      } else {
        sale({"r2", "2025-03-12T11:30", 40, "udhari", 1, "u"});
      }
    }
    EXPECT_TRUE(becomes(reportSummaryProvider(ReportPeriod::today), k.expected)) << k.what;
    const ReportSummary got = first(reportSummaryProvider(ReportPeriod::today));
    // However a refund is split, the four methods must still add up to the total.
    EXPECT_DOUBLE_EQ(got.total, got.udhari + got.cash + got.card + got.other) << k.what;
  }
}

TEST_F(ReportQueries, NoShopGivesEmptyValues) {
  sale({"a", "2025-03-12T10:00", 100});
  auto& none = container(std::nullopt);
  // The values are taken without waiting, so with no shop they must be there at the first read.
  // The sale written above shows that they are empty for want of a shop, not of rows.
  EXPECT_EQ(none.read(reportSummaryProvider(ReportPeriod::today)).value(), ReportSummary{});
  EXPECT_EQ(none.read(reportProfitProvider(ReportPeriod::today)).value(), ReportProfit{});
  EXPECT_TRUE(none.read(reportTrendProvider(ReportPeriod::today)).value().empty());
  EXPECT_TRUE(none.read(reportTopDealsProvider(ReportPeriod::today)).value().empty());
}

// One period's figures compared as a whole; top deals are not among them.
struct Page {
  ReportSummary summary;
  ReportProfit profit;
  ReportComparison comparison;
  std::vector<TrendBucket> trend;
  std::vector<ReportTopProduct> top;
  bool operator==(const Page&) const = default;
};

// A page's figures, followed together as the screen follows them, against the statements run
// over the rows after each change inside the period: a sale changed, refunded, deleted, and a
// change the day log lost.
TEST_F(ReportQueries, APagesFiguresFollowEachChangeInsideItsPeriod) {
  // The Tea lines record no cost of their own and rely on this size's 30, so the page also covers
  // costs looked up outside the sale.
  size("v1", 30);
  for (int d = 1; d <= 11; ++d) {
    const QString id = QString("s%1").arg(d);
    sale({id, QString("2025-03-%1T11:00").arg(d, 2, 10, QLatin1Char('0')), 50.0 * d, d % 2 ? "cash" : "card"});
    line({id + "a", id, "Tea", QVariant(), d, QVariant(), 30.0 * d, QVariant(), "v1"});
    line({id + "b", id, "Rice", "5 kg", QVariant(), 500, 20.0 * d, 12});
  }
  // Falls in February and in the seven days before 3 March, so the earlier side of both the month
  // and the custom comparison has a sale to count.
  sale({"feb", "2025-02-25T10:00", 75});
  setRange(QDate(2025, 3, 3), QDate(2025, 3, 9));
  const QDateTime now = zanvo::clock().now();
  auto direct = [&](ReportPeriod p) {
    const auto range = cc().read(customReportRangeProvider).state();
    // One read transaction covers all the statements, so the expected figures describe the same
    // state of the rows.
    return localStore().readTransaction([&](SqlExecutor& db) {
      const ReportDays days = reportDays(p, now, range);
      return Page{computeReportSummary(db, "shop1", days), computeReportProfit(db, "shop1", days),
                  {computeReportRevenue(db, "shop1", days), computeReportRevenue(db, "shop1", previousReportDays(p, now, range))},
                  computeReportTrend(db, "shop1", p, days, now), computeReportTopProducts(db, "shop1", days)};
    });
  };
  auto shown = [&](ReportPeriod p) -> std::optional<Page> {
    const auto& a = cc().read(reportSummaryProvider(p));
    const auto& b = cc().read(reportProfitProvider(p));
    const auto& c = cc().read(reportComparisonProvider(p));
    const auto& d = cc().read(reportTrendProvider(p));
    const auto& e = cc().read(reportTopProductsProvider(p));
    // Gives nothing until all five figures have a value. An empty result never equals an expected
    // page, so the wait goes on until the whole page agrees.
    if (!a.hasValue() || !b.hasValue() || !c.hasValue() || !d.hasValue() || !e.hasValue()) return std::nullopt;
    return Page{a.value(), b.value(), c.value(), d.value(), e.value()};
  };
  auto showsTheRows = [&](const char* what) {
    for (ReportPeriod p : {ReportPeriod::month, ReportPeriod::custom, ReportPeriod::week}) {
      // Computed once before the wait, which holds because no rows are written while it runs.
      const Page expected = direct(p);
      EXPECT_TRUE(waitUntil([&] { return shown(p) == expected; })) << what << ", period " << int(p);
    }
  };
  showsTheRows("first values");
  const Page opened = direct(ReportPeriod::month);
  localStore().execute("UPDATE sales SET total_amount = 333, payment_method = 'card' WHERE id = 's4'");
  localStore().execute("UPDATE sale_items SET line_total = 210, quantity = 6 WHERE id = 's4a'");
  showsTheRows("a sale changed");
  // Dated today but refunding the sale of 6 March, a day that all three periods include. Sale and
  // line are committed together.
  localStore().writeTransaction([](SqlExecutor&) {
    sale({"r6", "2025-03-12T09:00", 120, "cash", 1, "s6"});
    line({"r6l", "r6", "Tea", QVariant(), 2, QVariant(), 120, QVariant(), "v1"});
  });
  showsTheRows("a sale refunded");
  localStore().writeTransaction([](SqlExecutor& db) {
    db.execute("DELETE FROM sale_items WHERE sale_id = 's8'");
    db.execute("DELETE FROM sales WHERE id = 's8'");
  });
  showsTheRows("a sale deleted");
  // The log lost what it would have said about the change: the figures read every day again.
  localStore().execute("DELETE FROM day_changes");
  localStore().execute("UPDATE sales SET total_amount = 7.5 WHERE id = 's5'");
  // Clearing the log again after the update removes whatever the update itself recorded there.
  localStore().execute("DELETE FROM day_changes");
  showsTheRows("a change the log lost");
  // Guards against a test that passes because nothing moved: the month must differ from the page
  // first shown.
  EXPECT_NE(direct(ReportPeriod::month), opened);
}

TEST_F(ReportQueries, NewSaleShowsAfterItsCommit) {
  // Read before the sale exists, so the value below has to arrive through the commit.
  EXPECT_EQ(first(reportProfitProvider(ReportPeriod::today)).revenue, 0);
  localStore().writeTransaction([](SqlExecutor&) {
    sale({"a", "2025-03-12T10:00", 100});
    line({"l", "a", "Tea", QVariant(), 1, QVariant(), 100, 60});
  });
  ReportProfit expected{100, 100, 60, 40, 0, 1, 0, 1, 100};
  EXPECT_TRUE(becomes(reportProfitProvider(ReportPeriod::today), expected));
}

// The profit, the longest figure, runs on a connection of its own: while the one the summary,
// the comparison and the trend share is busy, a new sale still reaches the profit; the others
// follow once theirs is free, and all agree.
TEST_F(ReportQueries, ProfitIsNotHeldBehindTheOtherDaySums) {
  // All three figures are loaded before the worker is blocked; otherwise the summary would have no
  // earlier value to go on showing.
  EXPECT_EQ(first(reportSummaryProvider(ReportPeriod::today)).total, 0);
  EXPECT_EQ(first(reportComparisonProvider(ReportPeriod::today)).current, 0);
  EXPECT_EQ(first(reportProfitProvider(ReportPeriod::today)).revenue, 0);

  ReadWorkerGate figures(localStore());
  ASSERT_TRUE(figures.found());
  // The sale must not be written until the worker is really held, or the summary could pick it up
  // before the check that it still shows 0.
  ASSERT_TRUE(waitUntil([&] { return figures.holding(); }));
  localStore().writeTransaction([](SqlExecutor&) {
    sale({"a", "2025-03-12T10:00", 100});
    line({"l", "a", "Tea", QVariant(), 1, QVariant(), 100, 60});
  });
  EXPECT_TRUE(becomes(reportProfitProvider(ReportPeriod::today), ReportProfit{100, 100, 60, 40, 0, 1, 0, 1, 100}));
  // Checked after the profit has arrived, so the 0 shows the summary waiting behind the gate while
  // the new sale is already readable elsewhere.
  EXPECT_EQ(cc().read(reportSummaryProvider(ReportPeriod::today)).valueOr(ReportSummary{}).total, 0);

  figures.open();
  EXPECT_TRUE(becomes(reportSummaryProvider(ReportPeriod::today), ReportSummary{100, 0, 100, 0, 0}));
  EXPECT_TRUE(waitUntil([&] {
    const auto& c = cc().read(reportComparisonProvider(ReportPeriod::today));
    return c.hasValue() && c.value().current == 100;
  }));
}

}  // namespace
