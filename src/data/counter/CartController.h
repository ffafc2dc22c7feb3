#pragma once
// The one sale cart of the device. Every change goes through CartController: adding sizes,
// weighed goods and deals, changing and removing lines, the discount, the round-down switch,
// clearing, and starting or dropping an exchange. A change that makes the cart use more of a
// tracked size or weighed product than is in stock (rows read from the store at that
// moment) is refused; so is a quantity that is not a sensible number. A refusal leaves the
// cart as it was, hands its sentence to the messenger (the snack bar) and is returned.
//
// The cart is kept as a draft in the preferences ("cart_draft_" + shop id) after every
// change, and restored once when the controller starts, as soon as the shop is known.
#include "data/counter/CartState.h"
#include "data/counter/StockCheck.h"
#include "data/stock/Deal.h"
#include "platform/state/State.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace zanvo {

// Why the cart refused a change: the sentence to show (current language) and, when stock
// was short, the shortage.
struct CartRefusal {
  QString message;
  std::optional<StockShortage> shortage;
  bool operator==(const CartRefusal&) const = default;
};
// None when the change was made.
using CartResult = std::optional<CartRefusal>;

class CartController : public state::Notifier<CartState> {
public:
  // Starts the draft restore on the next event-loop turn.
  explicit CartController(state::ProviderContainer& container);
  ~CartController() override;
  CartController(const CartController&) = delete;
  CartController& operator=(const CartController&) = delete;

  // One more piece of the size (a new line the first time).
  CartResult addVariant(const Product& product, const ProductVariant& size);
  // A new weighed line of `baseUnits` (grams for kg, millilitres for litre, else units),
  // priced at the product's rate.
  CartResult addWeighed(const Product& product, qint64 baseUnits);
  // One more of the deal (a new deal line holding `components` the first time).
  CartResult addDeal(const Deal& deal, const std::vector<DealComponent>& components);
  CartResult incrementDeal(const QString& dealLineId);
  void decrementDeal(const QString& dealLineId);  // at 0 the deal line goes
  void removeDeal(const QString& dealLineId);
  // Sets the pieces of a line; below 1 removes it.
  CartResult setQuantity(const QString& lineId, qint64 pieces);
  // The same from typed text: letters, a sign, decimals, 0 and absurd numbers are refused.
  CartResult setQuantityText(const QString& lineId, const QString& text);
  // Throw InvalidStateError for a line id that is not in the cart.
  CartResult incrementQuantity(const QString& lineId);
  void decrementQuantity(const QString& lineId);  // below 1 removes the line
  void removeLine(const QString& lineId);
  void setDiscount(double discount);  // negative (or not a number) counts as 0
  void setChhoot(bool on);
  void clear();                                 // the empty cart; the exchange goes too
  void startExchange(const ExchangeCredit& credit);  // an empty cart carrying the credit
  void clearExchange();

  // Names the sale about to be written from this cart in the draft (none: the sale did not
  // happen), so a restart after the sale was recorded, and before the emptied cart reached
  // the draft, does not bring the sold cart back. Emptying the cart ends it.
  void markSale(std::optional<QString> saleId);

  // Where refusals are shown (the snack bar host); none: only returned.
  void setMessenger(std::function<void(const QString& message)> messenger) { messenger_ = std::move(messenger); }
  // Whether the draft restore has ended (with or without a draft). No draft is written
  // before.
  bool restored() const { return restored_; }

private:
  CartResult commit(CartState next, const Product* product = nullptr, const ProductVariant* size = nullptr);
  CartResult refuse(CartRefusal refusal);
  void apply(CartState next);
  void save();
  void startRestore();
  void restoreNow();
  void restoreFor(const std::optional<QString>& shopId);
  void finishRestore();
  std::optional<QString> currentShopId();

  state::ProviderContainer& container_;
  std::unique_ptr<QObject> context_;  // owns the posted restore; gone with the controller
  state::Subscription shopWatch_;
  std::function<void(const QString&)> messenger_;
  std::optional<QString> saleId_;  // see markSale
  bool restored_ = false;
  bool restoreRunning_ = false;
};

// The app-wide cart, alive for the whole run.
extern const state::NotifierProvider<CartController> cartProvider;

}  // namespace zanvo
