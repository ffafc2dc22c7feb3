/*
 * Turns the receiving cart into stored records. The service takes the cart and the acting user
 * from one provider container and hands them to recordReceiving, which writes the receipt, its
 * lines, stock, movements, selling prices and vendor debt in a single transaction. The cart is
 * cleared only after that returns, so a refused receiving can be corrected and tried again.
 */
#include "data/vendors/ReceiveService.h"

#include "core/vendors/ReceivingRefusal.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"
#include "data/vendors/ReceiptPosting.h"
#include "i18n/Strings.h"
#include "platform/errors/Errors.h"

namespace zanvo {

namespace {

// The weighed counterpart of receiveSizeStock: stock lives on the product row in grams, so the
// movement carries a product id and no size. Unlike there, the cost is not copied to the product;
// it is kept on the receipt line and the movement.
void receiveWeighed(SqlExecutor& tx, const ReceiptHead& h, const ReceivingLine& l, const QString& itemId) {
  const qint64 base = l.quantityGrams.value_or(0);
  tx.execute(QStringLiteral("UPDATE products SET current_stock_grams = COALESCE(current_stock_grams, 0) + ?, "
                            "updated_at = ? WHERE id = ?"),
             {base, h.now, l.product.id});
  // The balance is read after the increase, so 500 g plus 2000 g logs 2500. No row means the
  // product no longer exists, since the UPDATE alone would pass silently.
  auto row = tx.getOptional(QStringLiteral("SELECT COALESCE(current_stock_grams, 0) AS g FROM products WHERE id = ?"),
                            {l.product.id});
  if (!row) throw ReceivingRefusedError(t().vendors.itemGone({.name = l.displayLabel()}));
  tx.execute(QStringLiteral("INSERT INTO stock_movements (id, shop_id, product_id, product_variant_id, movement_type, "
                            "quantity_delta, balance_after, reference_table, reference_id, unit_cost_snapshot, "
                            "recorded_by_user_id, occurred_at, created_at) "
                            "VALUES (?, ?, ?, NULL, 'receipt', ?, ?, 'stock_receipt_items', ?, ?, ?, ?, ?)"),
             {newId(), h.shopId, l.product.id, base, row->value(QStringLiteral("g")).toLongLong(), itemId, l.unitCost,
              h.userId, h.now, h.now});
}

void takeSellPrice(SqlExecutor& tx, const ReceiptHead& h, const ReceivingLine& l) {
  // No price, zero or a negative one leaves the current selling price alone. Written as a negated
  // "greater than", the test also turns away NaN.
  if (!l.sellPrice || !(*l.sellPrice > 0)) return;
  if (l.isWeighed()) {
    // Compared with the price held in the cart line, so an unchanged price causes no second write
    // to the row.
    if (l.product.currentRatePerUnit && *l.product.currentRatePerUnit == *l.sellPrice) return;
    tx.execute(QStringLiteral("UPDATE products SET current_rate_per_unit = ?, updated_at = ? WHERE id = ?"),
               {*l.sellPrice, h.now, l.product.id});
  } else if (l.variant && l.variant->sellingPrice != *l.sellPrice) {
    tx.execute(QStringLiteral("UPDATE product_variants SET selling_price = ?, updated_at = ? WHERE id = ?"),
               {*l.sellPrice, h.now, l.variant->id});
  }
}

}  // namespace

CompletedReceiving recordReceiving(LocalStore& db, const ReceivingActor& actor, const ReceivingCartState& cart,
                                   bool paid, const QString& vendorId) {
  if (cart.isEmpty()) throw InvalidStateError(QStringLiteral("Cart is empty"));
  if (actor.shopId.isEmpty() || actor.userId.isEmpty()) throw InvalidStateError(QStringLiteral("No active session"));

  ReceiptHead h;
  h.receiptId = newId();
  h.shopId = actor.shopId;
  h.vendorId = vendorId;
  h.userId = actor.userId;
  h.total = cart.total();
  h.paid = paid;
  h.now = nowTimestamp();
  h.number = nextStockReceiptNumber(db, actor.shopId);

  // An exception from any step leaves this callback at once, so no later line or debt is written
  // after a refusal.
  db.writeTransaction([&](SqlExecutor& tx) {
    insertStockReceipt(tx, h);
    for (const auto& l : cart.lines) {
      const QString itemId = newId();
      const bool weighed = l.isWeighed();
      // A weighed line fills product_id and quantity_grams, a sized one product_variant_id and
      // quantity; the other pair stays NULL. The item id is made beforehand because the stock
      // movement refers to it.
      tx.execute(QStringLiteral("INSERT INTO stock_receipt_items (id, shop_id, stock_receipt_id, product_variant_id, "
                                "product_id, quantity, quantity_grams, unit_cost, line_total, created_at) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {itemId, h.shopId, h.receiptId, weighed || !l.variant ? QVariant() : QVariant(l.variant->id),
                  weighed ? QVariant(l.product.id) : QVariant(), weighed ? QVariant() : QVariant(l.quantity.value_or(0)),
                  weighed ? QVariant(l.quantityGrams.value_or(0)) : QVariant(), l.unitCost, l.lineTotal(), h.now});
      // A line that is neither weighed nor has a size has no stock to raise, so it refuses the
      // whole receiving rather than leaving a receipt line without a movement.
      if (weighed) receiveWeighed(tx, h, l, itemId);
      else if (l.variant) receiveSizeStock(tx, h, l.variant->id, itemId, l.quantity.value_or(0), l.unitCost,
                                         [&l] { return l.displayLabel(); });
      else throw ReceivingRefusedError(t().vendors.itemGone({.name = l.displayLabel()}));
      takeSellPrice(tx, h, l);
    }
    // Posted once for the whole receipt, after the lines, with the total taken from the cart at
    // the start.
    postVendorPayable(tx, h);
  });
  return CompletedReceiving{h.receiptId, h.number};
}

ReceivingActor currentReceivingActor(state::ProviderContainer& c, const QString& message) {
  const auto& shop = c.read(currentShopIdProvider);
  const auto& session = c.read(currentSessionProvider);
  // The order of the tests matters: the shop must have loaded before its value is read, and that
  // value may itself be empty. A caller's message replaces the default text.
  if (!shop.hasValue() || !shop.value() || !session)
    throw InvalidStateError(message.isEmpty() ? QStringLiteral("No active session") : message);
  return ReceivingActor{*shop.value(), session->user.id};
}

// Binds the service to the container that created it, so cart and session come from the same
// place.
const state::Provider<ReceiveService> receiveServiceProvider{
    "receiveServiceProvider", [](state::Ref& ref) { return ReceiveService(&ref.container()); }};

CompletedReceiving ReceiveService::completeReceiving(bool paid, const QString& vendorId) const {
  state::ProviderContainer& c = container_ ? *container_ : state::providers();
  ReceivingCartController& cart = c.read(receivingCartProvider);
  // A copy, so the lines being recorded do not depend on the controller's later state.
  const ReceivingCartState lines = cart.state();
  // Tested before the actor is looked up, so an empty cart is reported as such even without a
  // session. recordReceiving repeats the test for callers that reach it directly.
  if (lines.isEmpty()) throw InvalidStateError(QStringLiteral("Cart is empty"));
  const ReceivingActor actor = currentReceivingActor(c);
  const CompletedReceiving done = recordReceiving(localStore(), actor, lines, paid, vendorId);
  cart.clear();
  return done;
}

}  // namespace zanvo
