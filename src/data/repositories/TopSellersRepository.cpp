#include "data/repositories/TopSellersRepository.h"

#include "data/session/Session.h"

namespace zanvo {

QString topSellersSql() {
  // Today and the six local days before it. The first bound on the stored UTC text (a day
  // early, so no time zone can lose a row) lets the shop/created_at index skip older lines;
  // the second is the exact local-day test.
  // The index is named: with table statistics SQLite prefers walking the size index for the
  // grouping, which reads every line of two years (seconds instead of milliseconds).
  return QStringLiteral(
      "SELECT product_variant_id, product_name_snapshot, variant_label_snapshot, "
      "SUM(COALESCE(quantity, 1)) AS units_sold FROM sale_items INDEXED BY sale_items_shop_id_created_at "
      "WHERE shop_id = ? AND product_variant_id IS NOT NULL "
      "AND created_at >= date('now', 'localtime', '-7 days') "
      "AND date(created_at, 'localtime') >= date('now', 'localtime', '-6 days') "
      "GROUP BY product_variant_id ORDER BY units_sold DESC LIMIT 30");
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
