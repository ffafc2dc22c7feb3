// The plans of the large-shop queries: the same with and without table statistics, so a
// device (which never runs ANALYZE) and a database that has them both take the fast path.
#include "data/counter/StockRows.h"
#include "data/dashboard/DashboardQueries.h"
#include "data/saleshistory/SalesHistoryQueries.h"
#include "data/dashboard/TopSellerQueries.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "data/stock/StockOverview.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

QString planOf(LocalStore& db, const QString& sql, const SqlArgs& args) {
  QStringList steps;
  for (const Row& r : db.getAll(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, args)) steps << r.text(QStringLiteral("detail"));
  return steps.join(QStringLiteral(" | "));
}

// Statistics as ANALYZE writes them for the generated large shop (one shop, 50,000 products,
// 1,000,000 sale lines over two years).
void addLargeShopStatistics(LocalStore& db) {
  db.execute(QStringLiteral("ANALYZE sqlite_schema"));  // creates sqlite_stat1
  const char* rows[][3] = {
      {"sale_items", "sale_items_shop_id_created_at", "1000000 1000000 4"},
      {"sale_items", "sale_items_product_id", "1000000 1000000"},
      {"sale_items", "sale_items_product_variant_id", "1000000 15"},
      {"sale_items", "sale_items_sale_id", "1000000 4"},
      {"sales", "sales_shop_id_sold_at", "250000 250000 1"},
      {"sales", "sales_shop_id_receipt_number", "250000 250000 1"},
      {"sales", "sales_customer_id", "250000 50"},
      {"products", "products_shop_id", "50000 50000"},
      {"product_variants", "product_variants_shop_id", "100000 100000"},
      {"products", "products_category_id", "50000 1000"},
      {"customers", "customers_shop_id", "5000 5000"},
      {"credit_accounts", "credit_accounts_counterparty_id", "2500 1"},
  };
  for (const auto& r : rows)
    db.execute(QStringLiteral("INSERT INTO sqlite_stat1(tbl, idx, stat) VALUES (?, ?, ?)"), {r[0], r[1], r[2]});
  db.execute(QStringLiteral("ANALYZE sqlite_schema"));  // loads them
}

}  // namespace

TEST(QueryPlan, LargeShopQueriesTakeTheirIndexWithAndWithoutStatistics) {
  struct Case {
    const char* what;
    SqlStatement statement;
    QString expected;  // a part of the plan
  };
  SalesHistoryFilters search;
  search.query = QStringLiteral("12");
  const QString shop = QStringLiteral("s1");
  const std::vector<Case> cases = {
      {"top sellers of the week", {topSellersSql(), {shop}}, "USING INDEX sale_items_shop_id_created_at (shop_id=? AND created_at>?)"},
      {"sales history, first page", salesHistoryQuery(shop, {}), "sales_shop_id_sold_at"},
      {"sales history search", salesHistoryQuery(shop, search), "sales_shop_id_sold_at"},
      // The stock check of each item added to the cart: a few rows by id, not the shop's all.
      {"stock check sizes", {stockRowsSql(StockTable::sizes, RowScope::live), {shop, jsonIdList({"v1"})}},
       "sqlite_autoindex_product_variants_1 (id=?)"},
      {"stock check products", {stockRowsSql(StockTable::products, RowScope::live), {shop, jsonIdList({"p1"})}},
       "sqlite_autoindex_products_1 (id=?)"},
      // The dashboard's figures: the period's sales by their time, their lines by sale id.
      {"month's metrics: sales", metricsForRangeSql(shop, {"2025-03-01", "2025-03-31"}),
       "sales_shop_id_sold_at (shop_id=? AND sold_at>? AND sold_at<?)"},
      {"month's metrics: lines", metricsForRangeSql(shop, {"2025-03-01", "2025-03-31"}),
       "USING INDEX sale_items_sale_id (sale_id=?)"},
      {"today's metrics: lines", todayMetricsSql(shop), "USING INDEX sale_items_sale_id (sale_id=?)"},
      {"sale's rows in any state", {stockRowsSql(StockTable::sizes, RowScope::anyState), {shop, jsonIdList({"v1"})}},
       "sqlite_autoindex_product_variants_1 (id=?)"},
  };
  for (bool statistics : {false, true}) {
    QTemporaryDir dir;
    auto db = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
    if (statistics) addLargeShopStatistics(*db);
    for (const auto& c : cases) {
      const QString plan = planOf(*db, c.statement.sql, c.statement.args);
      EXPECT_TRUE(plan.contains(c.expected)) << c.what << (statistics ? " with" : " without") << " statistics: "
                                             << plan.toStdString();
    }
  }
}

// The Stock screen's catalogue reads every live size of the shop (by a scan or the shop's index,
// as the statistics say) without a temporary b-tree sorting 100,000 whole rows; its products come
// along the index of live products by name, and its first screenful by a few look-ups.
TEST(QueryPlan, StockCatalogueReadsFollowAnIndexWithoutSortingTheShop) {
  struct Case {
    const char* what;
    SqlStatement statement;
    QString expected;  // a part of the plan
  };
  const QString shop = QStringLiteral("s1");
  const std::vector<Case> cases = {
      {"every live size", {catalogueVariantsSql(), {shop}}, "product_variants"},
      {"live sizes in parts", {catalogueVariantsPartSql(), {shop, 0, 4096}}, "rowid>?"},
      {"live products by name", {catalogueProductsSql(), {shop}}, "USING INDEX products_shop_id_live_name (shop_id=?)"},
      {"first products by name",
       {catalogueHeadProductsSql(), {shop, 60}},
       "USING INDEX products_shop_id_live_name (shop_id=?)"},
      {"products of the top sellers",
       {catalogueRankedProductsSql(), {shop, jsonIdList({"v1"})}},
       "sqlite_autoindex_product_variants_1 (id=?)"},
      {"sizes of the first products",
       {catalogueSizesOfProductsSql(), {shop, jsonIdList({"p1"})}},
       "product_variants_product_id (product_id=?)"},
  };
  for (bool statistics : {false, true}) {
    QTemporaryDir dir;
    auto db = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
    if (statistics) addLargeShopStatistics(*db);
    for (const auto& c : cases) {
      const QString plan = planOf(*db, c.statement.sql, c.statement.args);
      EXPECT_TRUE(plan.contains(c.expected))
          << c.what << (statistics ? " with" : " without") << " statistics: " << plan.toStdString();
      EXPECT_FALSE(plan.contains("TEMP B-TREE"))
          << c.what << (statistics ? " with" : " without") << " statistics: " << plan.toStdString();
    }
  }
}
