/*
 * Holds the cart state, checks each change before it takes effect and keeps a stored draft in step
 * with it. A change builds a copy of the state; those that can need more stock pass through
 * commit, which ends in refuse or apply, while removals and switches go straight to apply. apply
 * sets the state and then calls save. The restore runs from startRestore through restoreNow and
 * restoreFor to finishRestore, and until that last step save writes nothing, so the stored draft
 * is still there to be read.
 */
#include "data/counter/CartController.h"

#include "core/crash/CrashReporting.h"
#include "core/sale/SaleInput.h"
#include "data/counter/CartDraft.h"
#include "data/counter/StockRows.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"
#include "platform/prefs/Preferences.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>

namespace zanvo {

namespace {

const QString kContext = QStringLiteral("ui.cart_controller");

void reportCartFailure(std::exception_ptr e) { reportOperationFailure(e, QString(), kContext); }  // not awaited

// Works for item and deal lines alike, as both carry a lineId. The result is null for an unknown
// id and points into the given vector, so read it before the state is replaced.
template <class Line>
const Line* findLine(const std::vector<Line>& lines, const QString& lineId) {
  auto it = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.lineId == lineId; });
  return it == lines.end() ? nullptr : &*it;
}

}  // namespace

const state::NotifierProvider<CartController> cartProvider{
    "cartProvider", [](state::Ref& ref) { return std::make_unique<CartController>(ref.container()); }, state::keepAlive};

CartController::CartController(state::ProviderContainer& container)
    : state::Notifier<CartState>(CartState{}), container_(container), context_(std::make_unique<QObject>()) {
  // The queued call runs after the constructor has returned, and Qt drops it if context_ is
  // destroyed first, so the captured this cannot outlive the controller.
  QMetaObject::invokeMethod(context_.get(), [this] { startRestore(); }, Qt::QueuedConnection);
}

CartController::~CartController() = default;

// ----- changes -----

CartResult CartController::addVariant(const Product& product, const ProductVariant& size) {
  CartState next = state();
  // Weighed lines have no variant and so do not match; a size already in the cart gains a piece on
  // its existing line, 2 becoming 3.
  auto it = std::find_if(next.items.begin(), next.items.end(), [&](const CartItem& i) {
    return i.variant && i.variant->id == size.id && i.product.id == product.id;
  });
  if (it != next.items.end()) {
    const qint64 q = it->quantity.value_or(0) + 1;
    // The check comes before the line is touched, and next is a copy in any case, so a refusal
    // leaves the state as it was.
    if (auto p = pieceQuantityProblem(q)) return refuse({*p, std::nullopt});
    *it = it->copyWith(q);
  } else {
    next.items.push_back(CartItem{newId(), product, size, 1, std::nullopt, size.sellingPrice});
  }
  // A product added for the first time is not among the current lines, so its rows are handed to
  // commit for the stock check.
  return commit(std::move(next), &product, &size);
}

CartResult CartController::addWeighed(const Product& product, qint64 baseUnits) {
  if (auto p = weighedQuantityProblem(baseUnits)) return refuse({*p, std::nullopt});
  CartState next = state();
  // Weighed goods are not merged: adding 500 and then 250 base units of one product gives two
  // lines, each with the rate read when it was added.
  next.items.push_back(
      CartItem{newId(), product, std::nullopt, std::nullopt, baseUnits, product.currentRatePerUnit.value_or(0)});
  return commit(std::move(next), &product);
}

CartResult CartController::addDeal(const Deal& deal, const std::vector<DealComponent>& components) {
  CartState next = state();
  auto it = std::find_if(next.deals.begin(), next.deals.end(), [&](const CartDeal& d) { return d.dealId == deal.id; });
  // A repeated deal keeps the components stored with its first line; the components argument is
  // not used then.
  if (it != next.deals.end()) {
    if (auto p = pieceQuantityProblem(it->quantity + 1)) return refuse({*p, std::nullopt});
    *it = it->copyWith(it->quantity + 1);
  } else {
    CartDeal line{newId(), deal.id, deal.name, std::isfinite(deal.price) ? std::max(0.0, deal.price) : 0.0, 1, {}};
    // std::max returns its first argument when the comparison fails, so a NaN price becomes 0 like
    // a negative one.
    for (const auto& c : components)
      line.components.push_back(CartDealComponent{c.productVariantId, c.productName, c.variantLabel,
                                                  std::max(0.0, c.sellingPrice), std::max(0, c.quantity)});
    next.deals.push_back(std::move(line));
  }
  return commit(std::move(next));
}

CartResult CartController::incrementDeal(const QString& dealLineId) {
  const CartDeal* line = findLine(state().deals, dealLineId);
  // An unknown deal line is answered with none and changes nothing, whereas incrementQuantity
  // throws for an unknown item line.
  if (!line) return std::nullopt;
  if (auto p = pieceQuantityProblem(line->quantity + 1)) return refuse({*p, std::nullopt});
  CartState next = state();
  for (auto& d : next.deals)
    if (d.lineId == dealLineId) d = d.copyWith(d.quantity + 1);
  return commit(std::move(next));
}

void CartController::decrementDeal(const QString& dealLineId) {
  const CartDeal* line = findLine(state().deals, dealLineId);
  if (!line) return;
  // A deal at 1 is removed instead of being kept with a quantity of 0; one at 3 goes to 2 below.
  if (line->quantity - 1 <= 0) {
    removeDeal(dealLineId);
    return;
  }
  CartState next = state();
  for (auto& d : next.deals)
    if (d.lineId == dealLineId) d = d.copyWith(d.quantity - 1);
  commit(std::move(next));  // uses less stock: never refused
}

void CartController::removeDeal(const QString& dealLineId) {
  CartState next = state();
  std::erase_if(next.deals, [&](const CartDeal& d) { return d.lineId == dealLineId; });
  // Removing a line cannot raise stock use, so the check in commit is skipped.
  apply(std::move(next));
}

CartResult CartController::setQuantity(const QString& lineId, qint64 pieces) {
  // This is also how decrementQuantity removes a line: 1 less 1 arrives here as 0.
  if (pieces < 1) {
    removeLine(lineId);
    return std::nullopt;
  }
  if (auto p = pieceQuantityProblem(pieces)) return refuse({*p, std::nullopt});
  CartState next = state();
  for (auto& i : next.items)
    if (i.lineId == lineId) i = i.copyWith(pieces);
  return commit(std::move(next));
}

CartResult CartController::setQuantityText(const QString& lineId, const QString& text) {
  const ParsedQuantity q = parsePieceQuantity(text);
  // The value may be read only after ok(), since a failed parse carries an error sentence in its
  // place.
  if (!q.ok()) return refuse({q.error, std::nullopt});
  return setQuantity(lineId, *q.value);
}

CartResult CartController::incrementQuantity(const QString& lineId) {
  const CartItem* line = findLine(state().items, lineId);
  if (!line) throw InvalidStateError(QStringLiteral("No cart line ") + lineId);
  return setQuantity(lineId, line->quantity.value_or(0) + 1);
}

void CartController::decrementQuantity(const QString& lineId) {
  const CartItem* line = findLine(state().items, lineId);
  if (!line) throw InvalidStateError(QStringLiteral("No cart line ") + lineId);
  setQuantity(lineId, line->quantity.value_or(0) - 1);
}

void CartController::removeLine(const QString& lineId) {
  CartState next = state();
  std::erase_if(next.items, [&](const CartItem& i) { return i.lineId == lineId; });
  apply(std::move(next));
}

void CartController::setDiscount(double discount) {
  apply(state().copyWith({.discount = discount > 0 ? discount : 0.0}));  // NaN is not > 0
}

void CartController::setChhoot(bool on) { apply(state().copyWith({.chhoot = on})); }

// Going through apply matters: for an empty cart save also forgets the sale id and removes the
// stored draft.
void CartController::clear() { apply(CartState{}); }

void CartController::startExchange(const ExchangeCredit& credit) {
  CartState next;
  next.exchange = credit;
  apply(std::move(next));
}

void CartController::clearExchange() { apply(state().copyWith({.clearExchange = true})); }

// ----- the stock check -----

CartResult CartController::commit(CartState next, const Product* product, const ProductVariant* size) {
  const CartState& current = state();
  // Stock use is compared per key before and after the change. Lowering a line from 3 to 2 grows
  // no key, so it is applied without reading the store, even if stock has run out meanwhile.
  const std::vector<QString> grown = grownStockKeys(cartStockUsage(next), cartStockUsage(current));
  if (grown.empty()) {
    apply(std::move(next));
    return std::nullopt;
  }

  // The cart's own copies, then the rows the operation was given, then the store's live
  // rows: later ones replace earlier ones, so the live rows win and the copies fill gaps.
  QHash<QString, Product> products;
  QHash<QString, ProductVariant> sizes;
  for (const auto& i : current.items) {
    products.insert(i.product.id, i.product);
    if (i.variant) sizes.insert(i.variant->id, *i.variant);
  }
  if (product) products.insert(product->id, *product);
  if (size) sizes.insert(size->id, *size);

  QStringList sizeIds, productIds;
  for (const QString& key : grown) {
    // Keys are a two-character prefix and an id: v:s1 names the size s1, and a key with another
    // prefix is taken as a product.
    const QString id = key.mid(2);
    if (key.startsWith(QLatin1String("v:"))) {
      sizeIds << id;
      // readStockRows adds the parent of each size it finds; this asks for the parent even when
      // the size itself has no live row.
      if (auto known = sizes.constFind(id); known != sizes.constEnd()) productIds << known->productId;
    } else {
      productIds << id;
    }
  }
  if (hasLocalStore()) {
    if (auto shop = currentShopId()) {
      try {
        StockRows live = readStockRows(localStore(), *shop, sizeIds, productIds, RowScope::live);
        for (auto it = live.products.cbegin(); it != live.products.cend(); ++it) products.insert(it.key(), it.value());
        for (auto it = live.sizes.cbegin(); it != live.sizes.cend(); ++it) sizes.insert(it.key(), it.value());
      } catch (...) {
        // Checked against the cart's own rows alone; the sale checks again before it writes.
        reportCartFailure(std::current_exception());
      }
    }
  }

  // Both carts are passed along with the rows, and the state is still untouched here, so a
  // shortage needs no undoing.
  if (auto shortage = stockShortageFor(next, current, products, sizes)) return refuse({shortage->message(), *shortage});
  apply(std::move(next));
  return std::nullopt;
}

CartResult CartController::refuse(CartRefusal refusal) {
  if (messenger_) messenger_(refusal.message);
  return refusal;
}

void CartController::apply(CartState next) {
  // The state must be set first, because save encodes state() and not the cart passed in.
  setState(std::move(next));
  save();
}

// A shop that is loading, failed or throws on reading gives none, so callers skip the store or the
// draft instead of failing.
std::optional<QString> CartController::currentShopId() {
  try {
    const auto& v = container_.read(currentShopIdProvider);
    return v.hasValue() ? v.value() : std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

// ----- the draft -----

void CartController::save() {
  // Writing before the restore has ended would replace the stored draft with a cart that lacks its
  // lines.
  if (!restored_) return;
  try {
    const auto shop = currentShopId();
    if (!shop) return;
    // An empty cart is stored as no draft at all. The sale id goes with it, so the next cart is
    // not taken for one already sold.
    if (state().isEmpty()) {
      saleId_.reset();
      preferences().remove(cartDraftKey(*shop));
    } else {
      preferences().setString(cartDraftKey(*shop), encodeCartDraft(state(), saleId_));
    }
  } catch (...) {
    reportCartFailure(std::current_exception());
  }
}

// Call it before the sale is written: the id has to be in the stored draft for restoreFor to find
// the matching sales row after a sudden stop.
void CartController::markSale(std::optional<QString> saleId) {
  saleId_ = std::move(saleId);
  save();
}

void CartController::startRestore() {
  // Held for the controller's life: every change reads the current shop, and the restore
  // waits for its first value.
  restoreRunning_ = true;
  try {
    shopWatch_ = container_.listen(currentShopIdProvider, [this] {
      // The flag lets one settled value start the restore; later shop changes find it false and
      // are ignored.
      if (!restoreRunning_ || container_.read(currentShopIdProvider).isLoading()) return;
      restoreRunning_ = false;
      // Not from inside the container's notification: the restore changes the cart's state.
      QMetaObject::invokeMethod(context_.get(), [this] { restoreNow(); }, Qt::QueuedConnection);
    });
  } catch (...) {
    reportCartFailure(std::current_exception());
    // The restore has to be ended on failure too, otherwise restored_ would stay false and no
    // draft would be saved during this run.
    finishRestore();
    return;
  }
  // The shop may be known already, in which case there is no first value to wait for. Clearing the
  // flag first keeps the listener from starting a second restore.
  if (!container_.read(currentShopIdProvider).isLoading()) {
    restoreRunning_ = false;
    restoreNow();
  }
}

void CartController::restoreNow() {
  const auto& v = container_.read(currentShopIdProvider);
  if (v.hasError()) {
    reportCartFailure(v.errorPtr());
    finishRestore();
    return;
  }
  restoreFor(v.hasValue() ? v.value() : std::nullopt);
}

void CartController::restoreFor(const std::optional<QString>& shopId) {
  try {
    if (!shopId || !hasLocalStore()) return finishRestore();
    const auto text = preferences().getString(cartDraftKey(*shopId));
    if (!text) return finishRestore();
    LocalStore& db = localStore();
    // Malformed text throws here; the catch below reports it and the cart carries on without the
    // draft.
    const CartDraft draft = decodeCartDraft(*text);
    // The cart was sold and the program stopped before the emptied cart was written.
    if (draft.saleId && db.getOptional(QStringLiteral("SELECT 1 AS x FROM sales WHERE id = ? AND shop_id = ?"),
                                       {*draft.saleId, *shopId})) {
      preferences().remove(cartDraftKey(*shopId));
      return finishRestore();
    }
    // Before the catalogue has arrived (first sync not done) the draft is left as stored.
    if (!db.getOptional(QStringLiteral("SELECT 1 AS x FROM products WHERE shop_id = ? AND is_active = 1 AND deleted_at IS NULL LIMIT 1"),
                        {*shopId}))
      return finishRestore();
    QStringList sizeIds, productIds;
    for (const auto& i : draft.items) {
      productIds << i.productId;
      if (i.variantId) sizeIds << *i.variantId;
    }
    // Live rows alone are read, so lines whose product or size has been deactivated or deleted
    // drop out in rebuildCart.
    const StockRows live = readStockRows(db, *shopId, sizeIds, productIds, RowScope::live);
    if (auto cart = rebuildCart(draft, live.products, live.sizes)) {
      // Lines added while the restore ran stay, after the restored ones.
      const CartState& meanwhile = state();
      // Restored lines A and B with C added meanwhile give A, B, C. The discount, switch and
      // exchange then come from the newer cart; if nothing was added, the draft's own discount and
      // switch stay.
      if (meanwhile.isNotEmpty() || meanwhile.exchange) {
        cart->items.insert(cart->items.end(), meanwhile.items.begin(), meanwhile.items.end());
        cart->deals.insert(cart->deals.end(), meanwhile.deals.begin(), meanwhile.deals.end());
        cart->discount = meanwhile.discount;
        cart->chhoot = meanwhile.chhoot;
        cart->exchange = meanwhile.exchange;
      }
      // setState is used instead of apply because saving is still closed; finishRestore writes the
      // merged cart.
      setState(std::move(*cart));
    }
  } catch (...) {
    reportCartFailure(std::current_exception());
  }
  finishRestore();
}

void CartController::finishRestore() {
  // This must precede save, which returns at once while restored_ is false.
  restored_ = true;
  restoreRunning_ = false;
  // Changes made while the restore ran were not written yet.
  if (state().isNotEmpty() || state().exchange) save();
}

}  // namespace zanvo
