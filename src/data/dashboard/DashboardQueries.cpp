#include "data/dashboard/DashboardQueries.h"

#include "core/periods/ReportPeriods.h"
#include "data/dashboard/DaySums.h"
#include "data/shared/Session.h"

namespace zanvo {

using namespace state;

namespace {

// The figures of the days from `first` to `last` (SQL expressions giving day keys), in one
// row. The stored sold_at (UTC text) is compared with the local midnights that start the first
// day and end the last one, so the (shop_id, sold_at) index yields exactly the period's sales
// with no per-row date conversion. A refund counts on the day of the sale it refunds, whenever
// it was made: it is reached from that sale (live, or archived and not held live) through the
// original_sale_id index; a refund whose sale is held nowhere counts on its own day. Their
// lines come by sale_id (the index named, so the plan stays the same whatever statistics the
// file carries).
QString metricsSqlFor(const QString& first, const QString& last) {
  const QString from = QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ', %1, 'utc')").arg(first);
  const QString until = QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ', %1, '+1 day', 'utc')").arg(last);
  const QString sign = QStringLiteral("CASE WHEN s.is_return = 1 THEN -1 ELSE 1 END");
  const QString unitCost = QStringLiteral(
      "COALESCE(NULLIF(si.cost_price_snapshot, 0), CASE WHEN si.quantity_grams IS NULL THEN "
      "(SELECT NULLIF(pv.cost_price, 0) FROM product_variants pv WHERE pv.id = si.product_variant_id) END)");
  return QStringLiteral(
             "WITH picked AS MATERIALIZED ("
             "SELECT s.id, s.is_return, s.total_amount FROM sales s "
             "WHERE s.shop_id = ?1 AND s.sold_at >= %1 AND s.sold_at < %2 AND (s.original_sale_id IS NULL OR ("
             "NOT EXISTS (SELECT 1 FROM sales o WHERE o.id = s.original_sale_id) AND "
             "NOT EXISTS (SELECT 1 FROM archived_sales o WHERE o.id = s.original_sale_id))) "
             "UNION ALL SELECT r.id, r.is_return, r.total_amount FROM sales o JOIN sales r ON r.original_sale_id = o.id "
             "WHERE o.shop_id = ?1 AND o.sold_at >= %1 AND o.sold_at < %2 AND r.shop_id = ?1 "
             "UNION ALL SELECT r.id, r.is_return, r.total_amount FROM archived_sales o "
             "JOIN sales r ON r.original_sale_id = o.id "
             "WHERE o.shop_id = ?1 AND o.sold_at >= %1 AND o.sold_at < %2 AND r.shop_id = ?1 "
             "AND NOT EXISTS (SELECT 1 FROM sales l WHERE l.id = o.id)), "
             "lines AS MATERIALIZED (SELECT %3 AS sign, %4 AS u, si.quantity, si.quantity_grams, si.line_total "
             "FROM picked s JOIN sale_items si INDEXED BY sale_items_sale_id ON si.sale_id = s.id "
             "WHERE si.shop_id = ?1) "
             "SELECT "
             "(SELECT COALESCE(SUM(%3 * COALESCE(s.total_amount, 0)), 0) FROM picked s) AS revenue, "
             "(SELECT COALESCE(SUM(CASE WHEN s.is_return = 1 THEN 0 ELSE 1 END), 0) FROM picked s) AS count, "
             "COALESCE(SUM(sign * COALESCE(quantity, 0)), 0) AS units, "
             "COALESCE(SUM(sign * COALESCE(quantity_grams, 0)), 0) AS grams, "
             "COALESCE(SUM(sign * CASE WHEN u IS NULL THEN 0 WHEN quantity_grams IS NOT NULL "
             "THEN u * quantity_grams / 1000.0 ELSE u * COALESCE(quantity, 0) END), 0) AS cost, "
             "COALESCE(SUM(sign * CASE WHEN u IS NULL THEN COALESCE(line_total, 0) ELSE 0 END), 0) AS uncosted "
             "FROM lines")
      .arg(from, until, sign, unitCost);
}

// Sales, their lines and the sizes' cost prices change the figures; so does the archive, where a
// refund's original sale may be held.
const QStringList kMetricTables{QStringLiteral("sales"), QStringLiteral("sale_items"), QStringLiteral("product_variants"),
                                QStringLiteral("archived_sales")};

// The signed-in shop's id, watched. Without a shop the sink gets the empty value and the caller
// starts no query.
template <class T>
std::optional<QString> shopOrEmpty(Ref& ref, StreamSink<T>& sink) {
  auto shop = watchShopId(ref);
  if (!shop) sink.data(T{});
  return shop;
}

TodayMetrics metricsOf(const Rows& rows) { return rows.empty() ? TodayMetrics{} : TodayMetrics::fromRow(rows.front()); }

// A day key as the range holds it ("2025-03-01"); anything else is no day.
std::optional<QDate> dayOfKey(const QString& key) {
  const QDate d = QDate::fromString(key, Qt::ISODate);
  if (!d.isValid() || DayRange::dayText(d) != key) return std::nullopt;
  return d;
}

// Past this many days a range is summed by the one whole-range statement.
constexpr qint64 kMostCachedDays = 4000;

// The figures kept per day (DaySumsCache) for this build of the provider: each re-run after a
// commit recomputes only the days the store's change log marked. `days` gives the first and last
// day inside the job's read transaction.
void cachedMetricsQuery(Ref& ref, StreamSink<TodayMetrics> sink, const QString& shopId,
                        std::function<std::pair<QDate, QDate>(SqlExecutor&)> days) {
  auto cache = std::make_shared<DaySumsCache>();
  liveWorkerQuery<TodayMetrics>(ref, sink, kMetricTables, [cache, shopId, days]() {
    return std::function<TodayMetrics(SqlExecutor&)>([cache, shopId, days](SqlExecutor& db) {
      const auto [first, last] = days(db);
      return cache->metrics(db, shopId, first, last);
    });
  });
}

}  // namespace

SqlStatement metricsForRangeSql(const QString& shopId, const DayRange& range) {
  return {metricsSqlFor(QStringLiteral("?2"), QStringLiteral("?3")), {shopId, range.fromDay, range.toDay}};
}

SqlStatement todayMetricsSql(const QString& shopId) {
  const QString today = QStringLiteral("date('now', 'localtime')");
  return {metricsSqlFor(today, today), {shopId}};
}

SqlStatement recentSalesSql(const QString& shopId) {
  return {QStringLiteral("SELECT id, receipt_number, total_amount, payment_method, is_return, refunded_at, sold_at "
                         "FROM sales WHERE shop_id = ? ORDER BY sold_at DESC LIMIT 5"),
          {shopId}};
}

SqlStatement lowStockSql(const QString& shopId) {
  // Pieces and grams are compared as plain numbers over the whole union; NULL sorts first.
  return {QStringLiteral(
              "SELECT p.id AS product_id, p.name AS product_name, v.size_label AS size_label, "
              "v.stock_quantity AS remaining, 0 AS is_weighed "
              "FROM product_variants v JOIN products p ON p.id = v.product_id "
              "WHERE v.shop_id = ? AND v.deleted_at IS NULL AND p.deleted_at IS NULL AND p.is_active = 1 "
              "AND COALESCE(p.track_stock, 1) = 1 AND v.stock_quantity <= COALESCE(v.low_stock_threshold, 5) "
              "UNION ALL "
              "SELECT p.id, p.name, NULL, p.current_stock_grams, 1 FROM products p "
              "WHERE p.shop_id = ? AND p.deleted_at IS NULL AND p.is_active = 1 AND COALESCE(p.track_stock, 1) = 1 "
              "AND p.is_weighed = 1 AND p.low_stock_threshold_grams IS NOT NULL "
              "AND COALESCE(p.current_stock_grams, 0) <= p.low_stock_threshold_grams "
              "ORDER BY remaining ASC"),
          {shopId, shopId}};
}

const Family<DayRange, StreamProvider<TodayMetrics>> metricsForRangeProvider{
    "metricsForRangeProvider", [](const DayRange& range) {
      return StreamProvider<TodayMetrics>{
          "metricsForRangeProvider",
          [range](Ref& ref, StreamSink<TodayMetrics> sink) {
            const auto first = dayOfKey(range.fromDay), last = dayOfKey(range.toDay);
            if (!first || !last || first->daysTo(*last) > kMostCachedDays) {
              workerShopQuery<TodayMetrics>(
                  ref, sink, {}, kMetricTables, [range](const QString& shop) { return metricsForRangeSql(shop, range); }, &metricsOf);
              return;
            }
            const auto shop = shopOrEmpty(ref, sink);
            if (!shop) return;
            cachedMetricsQuery(ref, sink, *shop, [first = *first, last = *last](SqlExecutor&) { return std::pair{first, last}; });
          },
          keepAlive};
    }};

const StreamProvider<TodayMetrics> todayMetricsProvider{
    "todayMetricsProvider",
    [](Ref& ref, StreamSink<TodayMetrics> sink) {
      const auto shop = shopOrEmpty(ref, sink);
      if (!shop) return;
      // Today as SQLite's clock tells it at each run; yesterday's sums leave the cache at midnight.
      cachedMetricsQuery(ref, sink, *shop, [](SqlExecutor& db) {
        const QDate today = QDate::fromString(db.get(QStringLiteral("SELECT date('now', 'localtime') AS d")).text(QStringLiteral("d")),
                                              Qt::ISODate);
        return std::pair{today, today};
      });
    },
    keepAlive};

const StreamProvider<std::vector<RecentSale>> recentSalesProvider{
    "recentSalesProvider",
    [](Ref& ref, StreamSink<std::vector<RecentSale>> sink) {
      shopQuery(ref, sink, {}, &recentSalesSql, &rowsAs<RecentSale>);
    },
    keepAlive};

const StreamProvider<std::vector<LowStockItem>> lowStockItemsProvider{
    "lowStockItemsProvider",
    [](Ref& ref, StreamSink<std::vector<LowStockItem>> sink) {
      workerShopQuery<std::vector<LowStockItem>>(ref, sink, {}, {QStringLiteral("product_variants"), QStringLiteral("products")},
                                                 &lowStockSql, &rowsAs<LowStockItem>);
    },
    keepAlive};

}  // namespace zanvo
