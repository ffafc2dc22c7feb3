/*
 * Reads deals and their components as live lists and writes deals to the local store. The form's
 * save goes through saveDeal, which keeps a deal and its items together in one transaction.
 * Removal only marks the deal row, and dealsProvider filters marked rows out.
 */
#include "data/stock/DealQueries.h"

#include "data/shared/Store.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"

namespace zanvo {

using namespace state;

// The subquery counts item rows, so a deal of 2 pieces of one size and 3 of another has item_count
// 2, not 5.
const StreamProvider<std::vector<Deal>> dealsProvider = shopListProvider<Deal>(
    "dealsProvider",
    "SELECT d.*, (SELECT COUNT(*) FROM deal_items di WHERE di.deal_id = d.id) AS item_count FROM deals d "
    "WHERE d.shop_id = ? AND d.deleted_at IS NULL AND d.is_active = 1 ORDER BY lower(d.name) ASC");

// The deal id selects the provider and is captured by value, because the inner function can run
// after this one has returned. The inner joins drop an item whose size or product row is gone, but
// do not test deleted_at, so archived sizes still appear.
const Family<QString, StreamProvider<std::vector<DealComponent>>> dealComponentsProvider{
    "dealComponentsProvider", [](const QString& dealId) {
      return StreamProvider<std::vector<DealComponent>>{
          "dealComponentsProvider", [dealId](Ref& ref, StreamSink<std::vector<DealComponent>> sink) {
            liveQuery<std::vector<DealComponent>>(
                ref, sink,
                QStringLiteral("SELECT di.product_variant_id, di.quantity, p.name AS product_name, "
                               "v.size_label AS variant_label, v.selling_price FROM deal_items di "
                               "JOIN product_variants v ON v.id = di.product_variant_id "
                               "JOIN products p ON p.id = v.product_id "
                               "WHERE di.deal_id = ? ORDER BY lower(product_name) ASC"),
                {dealId}, &rowsAs<DealComponent>);
          }};
    }};

QString saveDeal(const std::optional<QString>& dealId, const std::vector<DealItemInput>& items, const QString& name,
                 const QString& shopId, double price) {
  const QString now = nowTimestamp();
  // An existing deal keeps its id; the same id then links every item row to the deal.
  const QString id = dealId.value_or(newId());
  localStore().writeTransaction([&](SqlExecutor& tx) {
    if (!dealId) {
      tx.execute(QStringLiteral("INSERT INTO deals (id, shop_id, name, price, is_active, created_at, updated_at) "
                                "VALUES (?, ?, ?, ?, 1, ?, ?)"),
                 {id, shopId, name, price, now, now});
    } else {
      tx.execute(QStringLiteral("UPDATE deals SET name = ?, price = ?, updated_at = ? WHERE id = ?"),
                 {name, price, now, id});
      // Items are replaced rather than compared, so they get new ids and a new created_at on each
      // save. The delete must precede the inserts, or it would remove the new rows too.
      tx.execute(QStringLiteral("DELETE FROM deal_items WHERE deal_id = ?"), {id});
    }
    for (const auto& item : items) {
      tx.execute(QStringLiteral("INSERT INTO deal_items (id, shop_id, deal_id, product_variant_id, quantity, created_at) "
                                "VALUES (?, ?, ?, ?, ?, ?)"),
                 {newId(), shopId, id, item.variantId, item.qty, now});
    }
  });
  return id;
}

// The item rows stay in place; setting either column alone would already hide the deal from
// dealsProvider.
void softDeleteDeal(const QString& dealId) {
  const QString now = nowTimestamp();
  localStore().execute(QStringLiteral("UPDATE deals SET deleted_at = ?, is_active = 0, updated_at = ? WHERE id = ?"),
                      {now, now, dealId});
}

}  // namespace zanvo
