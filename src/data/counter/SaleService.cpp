/*
 * Turns the cart into sale rows in the local database. completeSale reads the cart, shop and
 * session, names the new sale in the draft, hands everything to recordSale and empties the cart
 * once that has returned. recordSale refuses bad figures and short stock before it opens its write
 * transaction, so a refusal leaves no rows behind. The stock check subtracts what queued sale
 * lines have used, because the stored levels do not yet show those sales.
 */
#include "data/counter/SaleService.h"

#include "core/crash/CrashReporting.h"
#include "core/sale/DealSplit.h"
#include "core/sale/Money.h"
#include "core/sale/SaleInput.h"
#include "data/counter/CartController.h"
#include "data/counter/StockRows.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"
#include "i18n/Strings.h"

#include <algorithm>
#include <cmath>

namespace zanvo {

namespace {

// An empty optional becomes an invalid QVariant, Qt's form of NULL, so "none" stays apart from 0
// or empty text in the row.
QVariant orNull(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant orNull(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant orNull(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

// Quantities a cart built by the controller always satisfies; checked again because a sale
// is the last place a bad value could still be kept out of the books.
void checkCart(const CartState& cart) {
  for (const auto& i : cart.items) {
    // A line with a size, or of a product not sold by weight, is checked as pieces; the rest are
    // checked in base units. An absent quantity is checked as 0.
    const auto problem = i.variant || !i.product.isWeighed ? pieceQuantityProblem(i.quantity.value_or(0))
                                                           : weighedQuantityProblem(i.quantityGrams.value_or(0));
    if (problem) throw SaleRefusedError(*problem);
    // The negated comparison also catches NaN, which a plain "less than 0" test would let through;
    // isfinite then stops infinity.
    if (!(i.unitPrice >= 0) || !std::isfinite(i.unitPrice)) throw SaleRefusedError(t().checkout.amountNotNumber);
  }
  for (const auto& d : cart.deals) {
    if (auto problem = pieceQuantityProblem(d.quantity)) throw SaleRefusedError(*problem);
    if (!(d.price >= 0) || !std::isfinite(d.price)) throw SaleRefusedError(t().checkout.amountNotNumber);
  }
}

// Values bind by position: fifteen of them in column order, with line_discount and tax_amount
// fixed at 0 in the text. A change to the columns must be matched in both callers, the item loop
// and the deal loop of recordSale.
void insertSaleItem(SqlExecutor& tx, const QVariantList& values) {
  tx.execute(QStringLiteral("INSERT INTO sale_items (id, shop_id, sale_id, sale_deal_id, product_variant_id, product_id, "
                            "product_name_snapshot, variant_label_snapshot, quantity, quantity_grams, unit_price, "
                            "rate_at_sale, line_discount, tax_amount, line_total, cost_price_snapshot, created_at) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?)"),
             values);
}

}  // namespace

// DISTINCT makes a line with several queue entries count once, and a line whose row is gone finds
// nothing to join and adds nothing. A line whose sale is not found counts as a sale, not a refund.
// The numbered parameters follow the argument list, not their place in the text: the shop is ?1
// although it is used last.
StockUsage pendingStockUse(SqlExecutor& db, const QString& shopId, const QStringList& sizeIds,
                           const QStringList& productIds) {
  // Driven from the queue (CROSS JOIN fixes the order), so the cost follows the queue and
  // never the shop's history of sales. Only lines of the sizes and products asked about are
  // looked up: a line's insert entry carries its size and product; any other entry of a
  // line (a later change) brings the line in whatever it holds now. The sale is read per
  // line rather than joined, which would make SQLite filter over every sale of the shop.
  const Rows rows = db.getAll(
      QStringLiteral("SELECT si.product_variant_id AS variant_id, si.product_id AS product_id, "
                     "COALESCE((SELECT is_return FROM sales WHERE id = si.sale_id), 0) AS is_return, "
                     "SUM(COALESCE(si.quantity, 0)) AS qty, SUM(COALESCE(si.quantity_grams, 0)) AS grams "
                     "FROM (SELECT DISTINCT json_extract(data, '$.id') AS line_id FROM ps_crud "
                     "WHERE json_extract(data, '$.type') = 'sale_items' AND (json_extract(data, '$.op') != 'PUT' "
                     "OR json_extract(data, '$.data.product_variant_id') IN (SELECT value FROM json_each(?2)) "
                     "OR json_extract(data, '$.data.product_id') IN (SELECT value FROM json_each(?3)))) q "
                     "CROSS JOIN sale_items si ON si.id = q.line_id "
                     "WHERE si.shop_id = ?1 "
                     "GROUP BY si.product_variant_id, si.product_id, is_return"),
      {shopId, jsonIdList(sizeIds), jsonIdList(productIds)});
  StockUsage use;
  for (const Row& r : rows) {
    // Sales and refunds of a size arrive as separate groups and meet again under one key: 5 sold
    // and 2 returned give 5 - 2 = 3. With refunds alone the use is negative, which raises what
    // assertStock finds available.
    const qint64 sign = r.integer(QStringLiteral("is_return")) == 1 ? -1 : 1;
    const auto variant = r.textOrNull(QStringLiteral("variant_id"));
    const auto product = r.textOrNull(QStringLiteral("product_id"));
    // A size takes precedence and counts pieces; otherwise the product counts base units. Empty
    // ids are treated like NULL, and a line with neither is passed over.
    if (variant && !variant->isEmpty()) use.add(variantStockKey(*variant), sign * r.integer(QStringLiteral("qty")));
    else if (product && !product->isEmpty()) use.add(weighedStockKey(*product), sign * r.integer(QStringLiteral("grams")));
  }
  return use;
}

void assertStock(SqlExecutor& db, const QString& shopId, const CartState& cart) {
  const StockUsage use = cartStockUsage(cart);
  if (use.isEmpty()) return;
  QStringList sizeIds, productIds;
  // Both key prefixes are two characters long, so mid(2) gives back the bare id for either kind.
  for (const auto& [key, amount] : use.entries())
    (key.startsWith(QLatin1String("v:")) ? sizeIds : productIds) << key.mid(2);
  const StockRows rows = readStockRows(db, shopId, sizeIds, productIds, RowScope::anyState);
  StockUsage pending;
  try {
    pending = pendingStockUse(db, shopId, sizeIds, productIds);
  } catch (const std::exception& e) {
    reportHandled(e, QString(), QStringLiteral("sale.pending_stock"));  // not awaited
  }
  // Comparing with an empty cart makes each positive use count as growth, so the whole cart is
  // checked and not just its latest change.
  if (auto shortage = stockShortageFor(cart, CartState{}, rows.products, rows.sizes, pending))
    throw StockShortageException(*shortage);
}

CompletedSale recordSale(LocalStore& db, const SaleActor& actor, const CartState& cart, const SaleRequest& request,
                         const QString& givenId) {
  if (cart.isEmpty()) throw InvalidStateError(QStringLiteral("Cart is empty"));
  if (actor.shopId.isEmpty() || actor.userId.isEmpty()) throw InvalidStateError(QStringLiteral("No active session"));
  checkCart(cart);
  // checkCart covers the cart's lines only; these two figures come from the request and have to be
  // finite before they are turned into paisa.
  if (!std::isfinite(request.discount) || !std::isfinite(request.amountPaid))
    throw SaleRefusedError(t().checkout.amountNotNumber);

  assertStock(db, actor.shopId, cart);

  // The bill in whole paisa: the discount within 0 .. subtotal, total = subtotal - discount.
  double itemsSum = 0, dealsSum = 0;
  for (const auto& i : cart.items) itemsSum += i.lineTotal();
  for (const auto& d : cart.deals) dealsSum += d.lineTotal();
  // The cart's own discount and round-down switch are not read here. request.discount is the one
  // deduction, so a round-down must already be part of it: lines of 500 with a discount of 20 give
  // a total of 480.
  const CartTotals bill = computeCartTotals(itemsSum, dealsSum, request.discount, false);
  const bool udhari = request.paymentMethod == QLatin1String("udhari");
  std::optional<double> amountPaid;
  if (udhari) {
    if (auto problem = amountPaidProblem(request.amountPaid, bill.total)) throw SaleRefusedError(*problem);
    // The clamp needs an upper bound of at least 0, which holds because prices are not negative
    // and the discount stops at the subtotal. For other payment methods amountPaid stays empty and
    // is stored as NULL.
    amountPaid = fromPaisa(std::clamp<qint64>(toPaisa(request.amountPaid), 0, toPaisa(bill.total)));
  }

  const QString saleId = givenId.isEmpty() ? newId() : givenId;
  const QString now = nowTimestamp();
  // The stored note names the refund an exchange settles, in the shop's records' one language.
  std::optional<QString> notes = request.notes;
  if (!notes && cart.exchange) notes = QStringLiteral("Exchange for Refund #") + QString::number(cart.exchange->refundReceiptNumber);
  const QString& shop = actor.shopId;

  // The lambda's result is the receipt number. An exception from a step inside skips the return,
  // so the sale, its lines, its deals and the ledger movement are kept or dropped together.
  const qint64 receipt = db.writeTransaction([&](SqlExecutor& tx) {
    // Read inside the transaction: the write lock makes the number this sale's alone.
    const qint64 number = nextReceiptNumber(tx, shop);
    // The sale id also fills client_generated_id, and the one timestamp serves sold_at, created_at
    // and updated_at.
    tx.execute(QStringLiteral("INSERT INTO sales (id, shop_id, salesperson_id, customer_id, receipt_number, subtotal, "
                              "discount_amount, tax_amount, tax_rate_applied, total_amount, amount_paid, payment_method, "
                              "is_return, sold_at, client_generated_id, notes, created_at, updated_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, 0, NULL, ?, ?, ?, 0, ?, ?, ?, ?, ?)"),
               {saleId, shop, actor.userId, orNull(request.customerId), number, bill.subtotal, bill.riayat, bill.total,
                orNull(amountPaid), request.paymentMethod, now, saleId, orNull(notes), now, now});

    for (const auto& i : cart.items) {
      const bool weighed = i.product.isWeighed;
      // A size line stores its size id and unit_price, a weighed line its product id and
      // rate_at_sale. pendingStockUse relies on these ids to find the line while it is queued. For
      // 750 g at 200 per kg the row holds 750, a rate of 200 and a line total of 150.
      insertSaleItem(tx, {newId(), shop, saleId, QVariant(), i.variant ? QVariant(i.variant->id) : QVariant(),
                          weighed ? QVariant(i.product.id) : QVariant(), i.product.name,
                          i.variant ? QVariant(i.variant->sizeLabel) : QVariant(), orNull(i.quantity),
                          orNull(i.quantityGrams), weighed ? QVariant() : QVariant(i.unitPrice),
                          weighed ? QVariant(i.unitPrice) : QVariant(), i.lineTotal(),
                          i.variant ? orNull(i.variant->costPrice) : QVariant(), now});
    }

    for (const auto& d : cart.deals) {
      // The component lines below carry this id in sale_deal_id, which ties them to their deal;
      // ordinary item lines leave that column NULL.
      const QString blockId = newId();
      tx.execute(QStringLiteral("INSERT INTO sale_deals (id, shop_id, sale_id, deal_id, deal_name_snapshot, quantity, "
                                "unit_price, line_total, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {blockId, shop, saleId, d.dealId, d.name, d.quantity, d.price, d.lineTotal(), now});
      std::vector<DealPart> parts;
      parts.reserve(d.components.size());
      for (const auto& c : d.components) parts.push_back(DealPart{c.sellingPrice, c.qty});
      const std::vector<DealShare> shares = splitDealPrice(d.price, d.quantity, parts);
      // Shares are read by the component's index, so parts must be filled in the same order as
      // d.components, with none left out.
      for (size_t k = 0; k < d.components.size(); ++k) {
        const auto& c = d.components[k];
        // Here unit_price is the component's share of the deal price, while rate_at_sale keeps the
        // size's own selling price.
        insertSaleItem(tx, {newId(), shop, saleId, blockId, c.variantId, QVariant(), c.productName, orNull(c.variantLabel),
                            shares[k].units, QVariant(), shares[k].unitPrice, c.sellingPrice, shares[k].lineTotal, QVariant(),
                            now});
      }
    }

    if (udhari && request.customerId) {
      // Subtracting whole paisa avoids a leftover fraction that would post a tiny debt. A bill of
      // 480 with 200 paid posts 280; a bill paid in full posts nothing.
      const qint64 due = toPaisa(bill.total) - toPaisa(amountPaid.value_or(0));
      if (due > 0) {
        // Looked up through tx, so an account created here belongs to the same transaction as the
        // sale that needed it.
        const QString account = findOrCreateCreditAccount(tx, shop, QStringLiteral("customer"), *request.customerId, now);
        writeLedgerMovement(tx,
                            LedgerMovement{shop, account, QStringLiteral("debit"), fromPaisa(due), saleId, std::nullopt,
                                           std::nullopt, QStringLiteral("Sale #") + QString::number(number), actor.userId},
                            now);
      }
    }
    return number;
  });
  return CompletedSale{saleId, receipt, bill.total};
}

// ----- the service over the provider container -----

const state::Provider<SaleService> saleServiceProvider{
    "saleServiceProvider", [](state::Ref& ref) { return SaleService(&ref.container()); }};

CompletedSale SaleService::completeSale(const SaleRequest& request) const {
  state::ProviderContainer& c = container_ ? *container_ : state::providers();
  CartController& controller = c.read(cartProvider);
  // Taken as a copy, so the sale is written from one fixed cart whatever happens to the
  // controller's state meanwhile.
  const CartState cart = controller.state();
  if (cart.isEmpty()) throw InvalidStateError(QStringLiteral("Cart is empty"));
  const auto& shop = c.read(currentShopIdProvider);
  const auto& session = c.read(currentSessionProvider);
  // Checked before markSale, so a missing shop or session leaves the draft as it was.
  if (!shop.hasValue() || !shop.value() || !session) throw InvalidStateError(QStringLiteral("No active session"));
  // The draft names the sale before it is written: should the program stop between the
  // sale's commit and the emptied cart's draft, the restart finds the sale and drops the draft.
  const QString saleId = newId();
  controller.markSale(saleId);
  CompletedSale done;
  try {
    done = recordSale(localStore(), SaleActor{*shop.value(), session->user.id}, cart, request, saleId);
  } catch (...) {
    // Without this the draft would go on naming a sale that was not recorded. The bare throw keeps
    // the exception's own type, so a caller can still tell a StockShortageException from other
    // errors.
    controller.markSale(std::nullopt);
    throw;
  }
  // Must come after recordSale has returned; clearing earlier would lose the cart when the sale
  // fails.
  controller.clear();
  return done;
}

}  // namespace zanvo
