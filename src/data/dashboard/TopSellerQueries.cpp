#include "data/dashboard/TopSellerQueries.h"

#include "data/shared/Session.h"

namespace zanvo {

QString topSellersSql() {
  // Today and the six local days before it. The first bound on the stored UTC text (a day
  // early, so no time zone can lose a row) lets the shop/created_at index skip older lines;
  // the second is the exact local-day test.
  // The index is named: with table statistics SQLite prefers walking the size index for the
  // grouping, which reads every line of two years (seconds instead of milliseconds).
  return QStringLiteral(
      // A refund's lines count against what was sold, as in the reports; a size given back as
      // often as it was sold is no top seller.
      "SELECT si.product_variant_id, si.product_name_snapshot, si.variant_label_snapshot, "
      "SUM(COALESCE(si.quantity, 1) * CASE WHEN (SELECT s.is_return FROM sales s WHERE s.id = si.sale_id) = 1 "
      "THEN -1 ELSE 1 END) AS units_sold FROM sale_items si INDEXED BY sale_items_shop_id_created_at "
      "WHERE si.shop_id = ? AND si.product_variant_id IS NOT NULL "
      "AND si.created_at >= date('now', 'localtime', '-7 days') "
      "AND date(si.created_at, 'localtime') >= date('now', 'localtime', '-6 days') "
      "GROUP BY si.product_variant_id HAVING units_sold > 0 ORDER BY units_sold DESC LIMIT 30");
}

// A week of lines is read again after every sale: on the store's read worker, not the UI thread.
const state::StreamProvider<std::vector<TopSeller>> topSellersProvider{
    "topSellersProvider", [](state::Ref& ref, state::StreamSink<std::vector<TopSeller>> sink) {
      const auto shop = watchShopId(ref);
      if (!shop) {
        sink.data({});
        return;
      }
      const QString shopId = *shop;
      liveWorkerQuery<std::vector<TopSeller>>(ref, sink, {QStringLiteral("sale_items")}, [shopId]() {
        return std::function<std::vector<TopSeller>(SqlExecutor&)>(
            [shopId](SqlExecutor& db) { return rowsAs<TopSeller>(db.getAll(topSellersSql(), {shopId})); });
      });
    }};

}  // namespace zanvo
