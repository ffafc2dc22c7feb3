// The report figures kept per day (Asia/Karachi, today Wednesday 12 March 2025): after each kind
// of change every period's kept figures must equal the statements run afresh over the rows,
// and a change to one day must not recompute the others. Amounts are exact in binary, so the
// sums agree to the last bit whatever order they are added in.
#include "ReportFixture.h"
#include "data/reports/ReportDaySums.h"

#include <functional>

using namespace zanvo;
using namespace zanvo::test;

namespace {

class ReportDaySumsTest : public ReportFixture {
protected:
  static ReportSummary directSummary(const ReportDays& d) {
    return localStore().readTransaction([&](SqlExecutor& db) { return computeReportSummary(db, "shop1", d); });
  }
};

const QDateTime kNow = QDateTime(QDate(2025, 3, 12), QTime(12, 0), Qt::LocalTime);

struct Period {
  const char* what;
  ReportPeriod period;
  std::optional<DateRange> range;
};

DateRange daysRange(QDate from, QDate to) { return DateRange{localMidnight(from), localMidnight(to)}; }

// Everything one period shows that is kept per day, kept or afresh.
struct Figures {
  ReportSummary summary;
  ReportProfit profit;
  ReportComparison comparison;
  std::vector<TrendBucket> trend;
  bool operator==(const Figures&) const = default;
};

Figures kept(ReportDaySums& sums, const Period& p) {
  return localStore().readTransaction([&](SqlExecutor& db) {
    const ReportDays days = reportDays(p.period, kNow, p.range);
    const QDate today = kNow.date();
    return Figures{sums.summary(db, "shop1", days, today), sums.profit(db, "shop1", days, today),
                   {sums.revenue(db, "shop1", days, today),
                    sums.revenue(db, "shop1", previousReportDays(p.period, kNow, p.range), today)},
                   sums.trend(db, "shop1", p.period, days, kNow)};
  });
}

Figures afresh(const Period& p) {
  return localStore().readTransaction([&](SqlExecutor& db) {
    const ReportDays days = reportDays(p.period, kNow, p.range);
    return Figures{computeReportSummary(db, "shop1", days), computeReportProfit(db, "shop1", days),
                   {computeReportRevenue(db, "shop1", days),
                    computeReportRevenue(db, "shop1", previousReportDays(p.period, kNow, p.range))},
                   computeReportTrend(db, "shop1", p.period, days, kNow)};
  });
}

void expectSame(const Figures& k, const Figures& f) {
  EXPECT_EQ(k.summary, f.summary);
  EXPECT_EQ(k.profit, f.profit);
  EXPECT_EQ(k.comparison, f.comparison);
  EXPECT_EQ(k.trend, f.trend);
}

TEST_F(ReportDaySumsTest, EveryPeriodKeptEqualsTheStatementsAfterEachChange) {
  size("v1", 40);
  // Ten days of sales, a sale on each side of local midnight, one dated after today, an
  // udhari sale partly paid, a refund of an earlier day and an archived sale with its lines.
  for (int d = 1; d <= 11; ++d) {
    const QString id = QString("s%1").arg(d);
    sale({id, QString("2025-03-%1T12:00").arg(d, 2, 10, QLatin1Char('0')), 100.0 * d + 0.25, d % 3 ? "cash" : "card"});
    line({id + "a", id, "Tea", QVariant(), d, QVariant(), 60.0 * d, QVariant(), "v1"});
    line({id + "b", id, "Rice", QVariant(), QVariant(), 750, 40.5, 120});
  }
  sale({"late", "2025-03-05T23:59:59.999", 30});
  sale({"early", "2025-03-06T00:00", 20});
  sale({"ahead", "2025-03-14T09:00", 70});
  line({"aheadl", "ahead", "Tea", QVariant(), 1, QVariant(), 70, 50});
  sale({"u", "2025-03-04T10:00", 640, "udhari"});
  localStore().execute("UPDATE sales SET amount_paid = 500 WHERE id = 'u'");
  sale({"r2", "2025-03-09T10:00", 50.5, "cash", 1, "s2"});
  line({"r2l", "r2", "Tea", QVariant(), 1, QVariant(), 50.5, QVariant(), "v1"});
  sale({"feb", "2025-02-26T10:00", 400, "card"}, /*archived=*/true);
  line({"febl", "feb", "Soap", QVariant(), 4, QVariant(), 400, 75}, /*archived=*/true);

  const std::vector<Period> periods{
      {"today", ReportPeriod::today, std::nullopt},
      {"week", ReportPeriod::week, std::nullopt},
      {"month", ReportPeriod::month, std::nullopt},
      {"1 to 10 March", ReportPeriod::custom, daysRange(QDate(2025, 3, 1), QDate(2025, 3, 10))},
      {"24 February to 5 March", ReportPeriod::custom, daysRange(QDate(2025, 2, 24), QDate(2025, 3, 5))},
  };
  std::vector<ReportDaySums> sums(periods.size());
  for (size_t i = 0; i < periods.size(); ++i) {
    SCOPED_TRACE(periods[i].what);
    expectSame(kept(sums[i], periods[i]), afresh(periods[i]));
  }

  auto tx = [](const std::function<void(SqlExecutor&)>& f) { localStore().writeTransaction(f); };
  struct Change {
    const char* what;
    std::function<void()> apply;
    int mostRecomputed;  // days computed again by one period's figures (each figure counts its own), at most
  };
  const std::vector<Change> changes{
      {"a sale today",
       [&] {
         tx([](SqlExecutor&) {
           sale({"t", "2025-03-12T11:00", 333.5, "card"});
           line({"tl", "t", "Tea", QVariant(), 2, QVariant(), 333.5, 100});
         });
       },
       3},
      {"an udhari refund today of an earlier sale, its ledger credit written afterwards",
       [&] {
         sale({"ru", "2025-03-12T11:30", 80, "udhari", 1, "u"});
         insert("credit_transactions", {{"id", "ct1"}, {"shop_id", "shop1"}, {"credit_account_id", "acc1"},
                                        {"transaction_type", "credit"}, {"amount", 17.5}, {"sale_id", "ru"}});
       },
       6},
      {"the ledger credit corrected", [&] { localStore().execute("UPDATE credit_transactions SET amount = 60 WHERE id = 'ct1'"); },
       3},
      {"an old day's sale paid by another method", [&] { localStore().execute("UPDATE sales SET payment_method = 'udhari' WHERE id = 's3'"); },
       3},
      // The sale's day and its refund's own day (the refund counts on the sale's).
      {"what was paid at the counter corrected", [&] { localStore().execute("UPDATE sales SET amount_paid = 600 WHERE id = 'u'"); },
       6},
      {"an old day's line edited", [&] { localStore().execute("UPDATE sale_items SET line_total = 99.5 WHERE id = 's4a'"); }, 3},
      {"a sale deleted with its lines",
       [&] {
         tx([](SqlExecutor& db) {
           db.execute("DELETE FROM sale_items WHERE sale_id = 's7'");
           db.execute("DELETE FROM sales WHERE id = 's7'");
         });
       },
       3},
      {"a downloaded copy moving a sale across local midnight",
       [&] {
         localStore().applyDownloaded([](SqlExecutor& db) {
           db.execute("INSERT OR REPLACE INTO sales (id, shop_id, is_return, total_amount, payment_method, sold_at) "
                      "VALUES ('late', 'shop1', 0, 30, 'cash', ?)",
                      {at("2025-03-06T00:00:00.001")});
         });
       },
       6},
      {"a downloaded sale of an earlier day with its lines",
       [&] {
         localStore().applyDownloaded([](SqlExecutor& db) {
           db.execute("INSERT OR REPLACE INTO sales (id, shop_id, is_return, total_amount, payment_method, sold_at) "
                      "VALUES ('dl', 'shop1', 0, 250, 'card', ?)",
                      {at("2025-03-02T18:00")});
           db.execute("INSERT OR REPLACE INTO sale_items (id, shop_id, sale_id, product_name_snapshot, quantity, line_total, "
                      "cost_price_snapshot) VALUES ('dll', 'shop1', 'dl', 'Tea', 5, 250, 30)");
         });
       },
       3},
      {"the archive filled: a sale, then its lines in a later page",
       [&] {
         sale({"feb2", "2025-02-27T10:00", 120, "cash"}, true);
         line({"feb2l", "feb2", "Soap", QVariant(), 2, QVariant(), 120, 45}, true);
       },
       3},
      {"an archived line edited", [&] { localStore().execute("UPDATE archived_sale_items SET quantity = 3 WHERE id = 'febl'"); }, 3},
      {"a refund today of the archived sale",
       [&] {
         sale({"rf", "2025-03-12T09:00", 100, "card", 1, "feb"});
         line({"rfl", "rf", "Soap", QVariant(), 1, QVariant(), 100, 75});
       },
       6},
      {"the archive cleared",
       [&] {
         tx([](SqlExecutor& db) {
           db.execute("DELETE FROM archived_sale_items");
           db.execute("DELETE FROM archived_sales");
         });
       },
       9},
      {"a cost price change of a size sold without a recorded cost",
       [&] { localStore().execute("UPDATE product_variants SET cost_price = 45.5 WHERE id = 'v1'"); }, 100},
      {"a sale of another shop", [&] { sale({"x", "2025-03-08T10:00", 999, "cash", 0, QVariant(), "shop2"}); }, 0},
  };
  std::vector<Figures> before;
  for (const Period& p : periods) before.push_back(afresh(p));
  for (const Change& k : changes) {
    SCOPED_TRACE(k.what);
    k.apply();
    bool moved = false;
    for (size_t i = 0; i < periods.size(); ++i) {
      SCOPED_TRACE(periods[i].what);
      const qint64 computed = sums[i].daysComputed();
      const Figures fresh = afresh(periods[i]);
      expectSame(kept(sums[i], periods[i]), fresh);
      EXPECT_LE(sums[i].daysComputed() - computed, k.mostRecomputed);
      moved = moved || !(fresh == before[i]);
      before[i] = fresh;
    }
    EXPECT_EQ(moved, k.mostRecomputed > 0);
  }
}

// A day the profit has read gives the comparison and the trend its revenue: they read no day
// of their own, and still agree with the statements after a change.
TEST_F(ReportDaySumsTest, TheRevenueOfADayIsReadOnceForTheProfitTheComparisonAndTheTrend) {
  for (int d = 1; d <= 12; ++d) {
    const QString id = QString("s%1").arg(d);
    sale({id, QString("2025-03-%1T10:00").arg(d, 2, 10, QLatin1Char('0')), 10.5 * d});
    line({id + "l", id, "Tea", QVariant(), 1, QVariant(), 10.5 * d, 4});
  }
  sale({"r", "2025-03-11T18:00", 5.25, "cash", 1, "s3"});
  sale({"feb", "2025-02-20T10:00", 64});
  const Period month{"month", ReportPeriod::month, std::nullopt};
  ReportDaySums sums;
  // As a page asks: the summary and the profit first (1 to 12 March each), then the
  // comparison (this month's revenue, and the 28 days of February) and the trend.
  expectSame(kept(sums, month), afresh(month));
  EXPECT_EQ(sums.daysComputed(), 12 + 12 + 28);
  localStore().execute("UPDATE sales SET total_amount = 99.75 WHERE id = 's5'");
  expectSame(kept(sums, month), afresh(month));
  EXPECT_EQ(sums.daysComputed(), 12 + 12 + 28 + 2);
}

// The kept sums follow the file they read: another shop's figures or a file whose log started
// again are computed afresh, not mixed with the days kept.
TEST_F(ReportDaySumsTest, AnotherShopOrAFreshLogStartsAgain) {
  sale({"a", "2025-03-10T10:00", 10});
  sale({"b", "2025-03-10T10:00", 7, "cash", 0, QVariant(), "shop2"});
  const ReportDays days{QDate(2025, 3, 1), QDate(2025, 3, 11)};
  ReportDaySums sums;
  auto total = [&](const char* shop) {
    return localStore().readTransaction([&](SqlExecutor& db) { return sums.summary(db, shop, days, kNow.date()).total; });
  };
  EXPECT_EQ(total("shop1"), 10);
  EXPECT_EQ(total("shop2"), 7);
  localStore().execute("DELETE FROM day_changes");
  localStore().execute("UPDATE sales SET total_amount = 12 WHERE id = 'a'");
  localStore().execute("DELETE FROM day_changes");
  EXPECT_EQ(total("shop1"), 12);
  EXPECT_EQ(directSummary(days).total, 12);
}

}  // namespace
