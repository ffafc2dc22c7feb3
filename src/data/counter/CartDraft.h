#pragma once
// The cart draft: the cart written to the device preferences ("cart_draft_" + shop id) as
// JSON on every change, so a cart survives a restart. The exchange credit is never written.
// While the cart is being sold the draft also names the sale being written: a restart that
// finds that sale recorded drops the draft instead of bringing the sold cart back.
#include "data/counter/CartState.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

QString cartDraftKey(const QString& shopId);

// One saved item line, by ids; rebuilt against the shop's current rows.
struct DraftItem {
  QString lineId;
  QString productId;
  std::optional<QString> variantId;  // none on a weighed line
  std::optional<qint64> quantity;
  std::optional<qint64> quantityGrams;
  double unitPrice = 0;
  bool operator==(const DraftItem&) const = default;
};

struct CartDraft {
  double discount = 0;
  bool chhoot = false;
  std::vector<DraftItem> items;
  std::vector<CartDeal> deals;  // kept as saved
  std::optional<QString> saleId;  // the sale being written from this cart
  bool operator==(const CartDraft&) const = default;
};

// {"discount", "chhoot", "items": [...], "deals": [...]}, members in that order, then
// "saleId" when given.
QString encodeCartDraft(const CartState& cart, const std::optional<QString>& saleId = std::nullopt);
// Throws FormatError for text that is not a JSON object or a member of the wrong JSON type.
// Elements of "deals" and "components" that are not objects are skipped.
CartDraft decodeCartDraft(const QString& json);

// The cart a draft gives with the shop's live rows: lines whose product (or size) is not
// among them are dropped, as are lines and deals with a quantity below 1 or above the line
// limit or a negative price. The saved unit prices are kept. A negative discount counts as
// 0. None when no line or deal survives (the discount and switch are then not restored).
std::optional<CartState> rebuildCart(const CartDraft& draft, const QHash<QString, Product>& products,
                                     const QHash<QString, ProductVariant>& sizes);

}  // namespace zanvo
