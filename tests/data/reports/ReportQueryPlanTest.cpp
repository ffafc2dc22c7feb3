// The report statements reach every stored table through an index, with and without table
// statistics (a device never runs ANALYZE, but a file may carry statistics): the period's sales
// by (shop_id, sold_at), refunds by their original, lines and deal rows by sale id. A full
// scan of sales or lines would read two years of the shop for one day's figures.
#include "data/reports/ReportQueries.h"
#include "data/reports/ReportStatements.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

void addStatistics(LocalStore& db) {
  db.execute(QStringLiteral("ANALYZE sqlite_schema"));
  const char* rows[][3] = {
      {"sale_items", "sale_items_shop_id_created_at", "1000000 1000000 4"},
      {"sale_items", "sale_items_sale_id", "1000000 4"},
      {"sale_items", "sale_items_sale_id_figures", "1000000 4 4 1 1 1 1 1 1 1"},
      {"sale_items", "sale_items_product_variant_id", "1000000 15"},
      {"sales", "sales_shop_id_sold_at", "250000 250000 1"},
      {"sales", "sales_shop_id_receipt_number", "250000 250000 1"},
      {"sales", "sales_original_sale_id", "250000 50000"},
      {"archived_sales", "archived_sales_shop_id_sold_at", "20000 20000 1"},
      {"archived_sales", "archived_sales_original_sale_id", "20000 5000"},
      {"archived_sale_items", "archived_sale_items_sale_id", "80000 4"},
      {"sale_deals", "sale_deals_sale_id", "12500 1"},
  };
  for (const auto& r : rows)
    db.execute(QStringLiteral("INSERT INTO sqlite_stat1(tbl, idx, stat) VALUES (?, ?, ?)"), {r[0], r[1], r[2]});
  db.execute(QStringLiteral("ANALYZE sqlite_schema"));
}

}  // namespace

TEST(ReportQueryPlan, EveryStoredTableIsReachedThroughAnIndex) {
  const struct {
    const char* what;
    QString sql;
  } cases[] = {
      {"summary", reportsql::summary()},         {"profit", reportsql::profit()},
      {"revenue", reportsql::revenue()},         {"hour trend", reportsql::hourTrend()},
      {"day trend", reportsql::dayTrend()},      {"top products", reportsql::topProducts()},
      {"top deals", reportsql::topDeals()},      {"summary by day", reportsql::summaryByDay()},
      {"profit by day", reportsql::profitByDay()},
  };
  // "SCAN <table>" of a stored table (a CTE or subquery may be scanned: it holds the period only).
  const QRegularExpression fullScan(
      QStringLiteral("\\bSCAN (sales|archived_sales|sale_items|archived_sale_items|sale_deals|product_variants)\\b"
                     "|\\bSCAN (s|si|sd|o|l|pv|r)\\b(?! USING)"));
  const ReportDays days{QDate(2025, 3, 1), QDate(2025, 3, 31)};
  for (bool statistics : {false, true}) {
    QTemporaryDir dir;
    auto db = LocalStore::open(dir.filePath(QStringLiteral("plan.db")), appSchema());
    if (statistics) addStatistics(*db);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (statistics ? " with statistics" : " without statistics"));
      QStringList steps;
      for (const Row& r : db->getAll(QStringLiteral("EXPLAIN QUERY PLAN ") + c.sql, reportsql::reportArgs("s1", days)))
        steps << r.text(QStringLiteral("detail"));
      const QString plan = steps.join(QStringLiteral(" | "));
      EXPECT_FALSE(fullScan.match(plan).hasMatch()) << plan.toStdString();
      EXPECT_TRUE(plan.contains(QStringLiteral("sales_shop_id_sold_at (shop_id=? AND sold_at>? AND sold_at<?)")))
          << plan.toStdString();
      if (c.sql.contains(QStringLiteral("sale_items si"))) {
        EXPECT_TRUE(plan.contains(QStringLiteral("INDEX sale_items_sale_id_figures (sale_id=? AND shop_id=?)"))) << plan.toStdString();
        // As a device's file is (no statistics), the lines come from the index's own pages.
        if (!statistics) {
          EXPECT_TRUE(plan.contains(QStringLiteral("USING COVERING INDEX sale_items_sale_id_figures (sale_id=? AND shop_id=?)")))
              << plan.toStdString();
        }
      }
    }
  }
}

// A file written before the lines' covering index existed gets it when it is opened, built
// from the lines it already holds: the figures read from it count every line.
TEST(ReportQueryPlan, AnOlderFileGetsTheLinesIndexWithItsLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("old.db"));
  {
    auto db = LocalStore::open(path, appSchema());
    db->execute(QStringLiteral("DROP INDEX sale_items_sale_id_figures"));
    db->execute(QStringLiteral("INSERT INTO sales (id, shop_id, total_amount, payment_method, is_return, sold_at) "
                               "VALUES ('a', 's1', 90, 'cash', 0, '2025-03-10T05:00:00.000Z')"));
    db->execute(QStringLiteral("INSERT INTO sale_items (id, shop_id, sale_id, product_name_snapshot, quantity, line_total, "
                               "cost_price_snapshot) VALUES ('l1', 's1', 'a', 'Tea', 2, 60, 20), ('l2', 's1', 'a', 'Rice', 1, 30, 0)"));
  }
  auto db = LocalStore::open(path, appSchema());
  EXPECT_TRUE(db->getOptional(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'sale_items_sale_id_figures'"))
                  .has_value());
  const ReportDays days{QDate(2025, 3, 1), QDate(2025, 3, 31)};
  const ReportProfit p = db->readTransaction([&](SqlExecutor& ex) { return computeReportProfit(ex, QStringLiteral("s1"), days); });
  EXPECT_EQ(p.grossRevenue, 90);
  EXPECT_EQ(p.cost, 40);
  EXPECT_EQ(p.uncosted, 30);
  EXPECT_EQ(p.units, 3);
  const auto top = db->readTransaction([&](SqlExecutor& ex) { return computeReportTopProducts(ex, QStringLiteral("s1"), days); });
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].name, QStringLiteral("Tea"));
  EXPECT_EQ(top[0].revenue, 60);
  EXPECT_EQ(top[1].revenue, 30);
}
