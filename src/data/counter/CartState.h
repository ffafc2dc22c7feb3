#pragma once
// The values of the one sale cart: deal lines with their contents, the credit an exchange
// brings from a refund, and the cart itself with every total the screens show and the sale
// records. Immutable: a change is a new value (CartController makes them).
#include "core/sale/CartMath.h"
#include "data/counter/CartItem.h"

#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

// One size inside a deal line, as it was when the deal was added.
struct CartDealComponent {
  QString variantId;
  QString productName;
  std::optional<QString> variantLabel;
  double sellingPrice = 0;  // the size's own price, by which the deal's price is split
  qint64 qty = 1;           // pieces in one deal
  bool operator==(const CartDealComponent&) const = default;
};

// One deal (combo) line.
struct CartDeal {
  QString lineId;  // UUID v4 made when the deal was first added
  QString dealId;
  QString name;
  double price = 0;  // for one deal, when it was added
  qint64 quantity = 1;
  std::vector<CartDealComponent> components;

  double lineTotal() const { return price * double(quantity); }
  CartDeal copyWith(qint64 newQuantity) const {
    CartDeal d = *this;
    d.quantity = newQuantity;
    return d;
  }
  bool operator==(const CartDeal&) const = default;
};

// Credit brought from a refund into the sale that replaces it (never saved in the draft).
struct ExchangeCredit {
  qint64 refundReceiptNumber = 0;
  double amount = 0;
  bool operator==(const ExchangeCredit&) const = default;
};

struct CartState {
  std::vector<CartItem> items;  // in the order they were added
  std::vector<CartDeal> deals;  // in the order they were added
  double discount = 0;          // the discount asked for (riayat caps it at the subtotal)
  bool chhoot = false;          // round the bill down to a multiple of Rs 10
  std::optional<ExchangeCredit> exchange;

  // All totals at once (each getter below works them out again).
  CartTotals totals() const;
  double subtotal() const { return totals().subtotal; }
  double riayat() const { return totals().riayat; }
  double chhootAvailable() const { return totals().chhootAvailable; }
  double chhootAmount() const { return totals().chhootAmount; }
  double total() const { return totals().total; }
  double effectiveDiscount() const { return totals().effectiveDiscount; }
  double netDue() const { return totals().netDue; }

  // Item lines plus deal lines; quantities are not counted.
  int itemCount() const { return int(items.size() + deals.size()); }
  bool isEmpty() const { return items.empty() && deals.empty(); }
  bool isNotEmpty() const { return !isEmpty(); }

  struct Changes {
    std::optional<std::vector<CartItem>> items = {};
    std::optional<std::vector<CartDeal>> deals = {};
    std::optional<double> discount = {};
    std::optional<bool> chhoot = {};
    bool clearExchange = false;
  };
  // A copy with the given changes; the exchange is kept unless `clearExchange`.
  CartState copyWith(Changes changes) const;

  bool operator==(const CartState&) const = default;
};

}  // namespace zanvo
