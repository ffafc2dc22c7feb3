/*
 * Writes raw items and product sizes received together as one stock receipt. complete() checks the
 * lines, finds the signed-in shop and user and calls recordRestaurantReceiving, which prepares one
 * ReceiptHead and then writes the receipt, raw lines, product lines and payable in a single
 * transaction. Every row shares that head's receipt id and time.
 */
#include "data/vendors/RestaurantReceiveService.h"

#include "core/vendors/ReceivingRefusal.h"
#include "data/shared/Clock.h"
#include "data/shared/Store.h"
#include "data/vendors/ReceiptPosting.h"
#include "i18n/Strings.h"
#include "platform/errors/Errors.h"

namespace zanvo {

// Raw 1.5 x 40 and 3 pieces at 20 give 60 + 60 = 120. Each group is summed separately, and with
// doubles the order of adding can change the last digits.
double restaurantReceivingTotal(const std::vector<ProductReceiveLine>& products, const std::vector<RawReceiveLine>& raw) {
  double rawSum = 0.0, productSum = 0.0;
  for (const auto& l : raw) rawSum += l.amount();
  for (const auto& l : products) productSum += l.amount();
  return rawSum + productSum;
}

CompletedReceiving recordRestaurantReceiving(LocalStore& db, const ReceivingActor& actor, bool paid,
                                             const std::vector<ProductReceiveLine>& products,
                                             const std::vector<RawReceiveLine>& raw, const QString& vendorId) {
  // Checked here as well as in complete(), because this function can be called directly with any
  // actor.
  if (products.empty() && raw.empty()) throw InvalidStateError(t().rawItems.nothingToReceive);
  if (actor.shopId.isEmpty() || actor.userId.isEmpty()) throw InvalidStateError(t().rawItems.noActiveSession);

  ReceiptHead h;
  h.receiptId = newId();
  h.shopId = actor.shopId;
  h.vendorId = vendorId;
  h.userId = actor.userId;
  h.total = restaurantReceivingTotal(products, raw);
  h.paid = paid;
  h.now = nowTimestamp();
  h.number = nextStockReceiptNumber(db, actor.shopId);

  db.writeTransaction([&](SqlExecutor& tx) {
    insertStockReceipt(tx, h);
    for (const auto& l : raw) {
      tx.execute(QStringLiteral("INSERT INTO raw_receipt_items (id, shop_id, stock_receipt_id, raw_item_id, quantity, "
                                "unit_cost, line_total, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {newId(), h.shopId, h.receiptId, l.rawItem.id, l.quantity, l.unitCost, l.amount(), h.now});
      // Stock is read again for each line inside the transaction, so two lines of one raw item add
      // up: 5 in stock plus 2, then plus 3, ends at 10. The later line's unit cost is the one that
      // stays. NULL stock counts as 0.
      auto row = tx.getOptional(QStringLiteral("SELECT COALESCE(current_stock, 0) AS s FROM raw_items WHERE id = ?"),
                                {l.rawItem.id});
      // The receipt and this line are already inserted here; throwing out of the transaction is
      // what keeps them from being saved.
      if (!row) throw ReceivingRefusedError(t().vendors.itemGone({.name = l.rawItem.name}));
      tx.execute(QStringLiteral("UPDATE raw_items SET current_stock = ?, unit_cost = ?, updated_at = ? WHERE id = ?"),
                 {row->real(QStringLiteral("s"), 0) + l.quantity, l.unitCost, h.now, l.rawItem.id});
    }
    for (const auto& l : products) {
      // The id is made before the insert because receiveSizeStock is given the same one.
      const QString itemId = newId();
      tx.execute(QStringLiteral("INSERT INTO stock_receipt_items (id, shop_id, stock_receipt_id, product_variant_id, "
                                "product_id, quantity, quantity_grams, unit_cost, line_total, created_at) "
                                "VALUES (?, ?, ?, ?, NULL, ?, NULL, ?, ?, ?)"),
                 {itemId, h.shopId, h.receiptId, l.variant.id, l.quantity, l.unitCost, l.amount(), h.now});
      receiveSizeStock(tx, h, l.variant.id, itemId, l.quantity, l.unitCost, [&l] { return l.label; });
    }
    // Called for paid receivings too; the head carries the paid flag.
    postVendorPayable(tx, h);
  });
  return CompletedReceiving{h.receiptId, h.number};
}

const state::Provider<RestaurantReceiveService> restaurantReceiveServiceProvider{
    "restaurantReceiveServiceProvider", [](state::Ref& ref) { return RestaurantReceiveService(&ref.container()); }};

qint64 RestaurantReceiveService::complete(bool paid, const std::vector<ProductReceiveLine>& products,
                                          const std::vector<RawReceiveLine>& raw, const QString& vendorId) const {
  // Tested before the session is read, so an empty receiving is reported as such even when nobody
  // is signed in.
  if (products.empty() && raw.empty()) throw InvalidStateError(t().rawItems.nothingToReceive);
  state::ProviderContainer& c = container_ ? *container_ : state::providers();
  const ReceivingActor actor = currentReceivingActor(c, t().rawItems.noActiveSession);
  return recordRestaurantReceiving(localStore(), actor, paid, products, raw, vendorId).receiptNumber;
}

}  // namespace zanvo
