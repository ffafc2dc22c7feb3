/*
 * Turns a cart into JSON text and back into a cart in two separate steps. encodeCartDraft stores
 * item lines by product and size id with their price, but deals in full with their components.
 * decodeCartDraft checks the shape of the text and throws on wrong types, without looking at the
 * catalogue. rebuildCart then joins the draft with the product and size rows it is given and drops
 * lines that no longer fit. The exchange credit is not part of the text.
 */
#include "data/counter/CartDraft.h"

#include "core/sale/SaleInput.h"
#include "platform/errors/Errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace zanvo {

// Each shop has its own draft. A changed prefix would leave drafts already stored on devices
// unread.
QString cartDraftKey(const QString& shopId) { return QStringLiteral("cart_draft_") + shopId; }

// ----- writing: by hand, so the members keep their documented order -----

namespace {

// QJsonDocument takes an array or an object at its root, so the text is wrapped in an array for
// escaping and the two brackets are cut off again: ["Tea"] becomes "Tea", quotes included.
QString str(const QString& s) {
  const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(a.mid(1, a.size() - 2));
}
QString optStr(const std::optional<QString>& s) { return s ? str(*s) : QStringLiteral("null"); }
// JSON has no NaN or infinity, so these are written as 0. The shortest form still reads back as
// the same double, and 12.5 stays 12.5.
QString num(double x) { return std::isfinite(x) ? QString::number(x, 'g', QLocale::FloatingPointShortest) : QStringLiteral("0"); }
QString optInt(const std::optional<qint64>& n) { return n ? QString::number(*n) : QStringLiteral("null"); }

// The name is not escaped, so pass plain key literals; the value must already be JSON text.
QString member(const char* name, const QString& value) { return QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":") + value; }

}  // namespace

QString encodeCartDraft(const CartState& cart, const std::optional<QString>& saleId) {
  QStringList items;
  for (const auto& i : cart.items) {
    // A line without a size gets a null variantId, which is how rebuildCart later tells weighed
    // lines from pieces.
    items << QLatin1Char('{') +
                 QStringList{member("lineId", str(i.lineId)), member("productId", str(i.product.id)),
                             member("variantId", i.variant ? str(i.variant->id) : QStringLiteral("null")),
                             member("quantity", optInt(i.quantity)), member("quantityGrams", optInt(i.quantityGrams)),
                             member("unitPrice", num(i.unitPrice))}
                     .join(QLatin1Char(',')) +
                 QLatin1Char('}');
  }
  QStringList deals;
  for (const auto& d : cart.deals) {
    QStringList comps;
    for (const auto& c : d.components)
      comps << QLatin1Char('{') +
                   QStringList{member("variantId", str(c.variantId)), member("productName", str(c.productName)),
                               member("variantLabel", optStr(c.variantLabel)), member("sellingPrice", num(c.sellingPrice)),
                               member("qty", QString::number(c.qty))}
                       .join(QLatin1Char(',')) +
                   QLatin1Char('}');
    deals << QLatin1Char('{') +
                 QStringList{member("lineId", str(d.lineId)), member("dealId", str(d.dealId)), member("name", str(d.name)),
                             member("price", num(d.price)), member("quantity", QString::number(d.quantity)),
                             member("components", QLatin1Char('[') + comps.join(QLatin1Char(',')) + QLatin1Char(']'))}
                     .join(QLatin1Char(',')) +
                 QLatin1Char('}');
  }
  QStringList members{member("discount", num(cart.discount)),
                      member("chhoot", cart.chhoot ? QStringLiteral("true") : QStringLiteral("false")),
                      member("items", QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']')),
                      member("deals", QLatin1Char('[') + deals.join(QLatin1Char(',')) + QLatin1Char(']'))};
  // The member is left out when there is no sale, and decodeCartDraft reads a missing one as none.
  if (saleId) members << member("saleId", str(*saleId));
  return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

// ----- reading -----

namespace {

[[noreturn]] void wrong(const QString& what) { throw FormatError(QStringLiteral("cart draft: ") + what); }

QString needText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) wrong(QLatin1String(key) + QStringLiteral(" is not a text"));
  return v.toString();
}
// A missing member and a null one both mean none, but a value of another type fails the whole
// draft.
std::optional<QString> optText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (!v.isString()) wrong(QLatin1String(key) + QStringLiteral(" is not a text"));
  return v.toString();
}
double needNumber(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) wrong(QLatin1String(key) + QStringLiteral(" is not a number"));
  return v.toDouble();
}
std::optional<qint64> optWhole(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  // 2.5 is refused, 3.0 passes as 3. The bound lies below 2^53, so the double holds the whole
  // number exactly and the cast to qint64 cannot overflow.
  if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || std::fabs(v.toDouble()) > 9e15)
    wrong(QLatin1String(key) + QStringLiteral(" is not a whole number"));
  return qint64(v.toDouble());
}
QJsonArray optArray(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return {};
  if (!v.isArray()) wrong(QLatin1String(key) + QStringLiteral(" is not a list"));
  return v.toArray();
}

}  // namespace

CartDraft decodeCartDraft(const QString& json) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) wrong(QStringLiteral("not a JSON object"));
  const QJsonObject root = doc.object();
  CartDraft d;
  const QJsonValue discount = root.value(QLatin1String("discount"));
  if (!discount.isUndefined() && !discount.isNull()) d.discount = needNumber(root, "discount");
  // Anything but a JSON true, a missing member included, leaves the switch off.
  d.chhoot = root.value(QLatin1String("chhoot")) == QJsonValue(true);
  for (const QJsonValue& v : optArray(root, "items")) {
    if (!v.isObject()) wrong(QStringLiteral("an item is not an object"));
    const QJsonObject o = v.toObject();
    d.items.push_back(DraftItem{needText(o, "lineId"), needText(o, "productId"), optText(o, "variantId"),
                                optWhole(o, "quantity"), optWhole(o, "quantityGrams"), needNumber(o, "unitPrice")});
  }
  for (const QJsonValue& v : optArray(root, "deals")) {
    // A deal or component that is not an object is skipped, whereas such an item above fails the
    // draft. Wrong member types inside a deal still throw.
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    CartDeal deal;
    deal.lineId = needText(o, "lineId");
    deal.dealId = needText(o, "dealId");
    deal.name = needText(o, "name");
    deal.price = needNumber(o, "price");
    // A missing quantity becomes 0 here and is judged by pieceQuantityProblem in rebuildCart.
    deal.quantity = optWhole(o, "quantity").value_or(0);
    for (const QJsonValue& cv : optArray(o, "components")) {
      if (!cv.isObject()) continue;
      const QJsonObject c = cv.toObject();
      deal.components.push_back(CartDealComponent{needText(c, "variantId"), needText(c, "productName"),
                                                  optText(c, "variantLabel"), needNumber(c, "sellingPrice"),
                                                  optWhole(c, "qty").value_or(0)});
    }
    d.deals.push_back(std::move(deal));
  }
  d.saleId = optText(root, "saleId");
  return d;
}

std::optional<CartState> rebuildCart(const CartDraft& draft, const QHash<QString, Product>& products,
                                     const QHash<QString, ProductVariant>& sizes) {
  CartState cart;
  for (const auto& i : draft.items) {
    auto product = products.constFind(i.productId);
    // Written as a negated comparison so that NaN is dropped along with negative prices; a price
    // of 0 is kept.
    if (product == products.constEnd() || !(i.unitPrice >= 0)) continue;
    CartItem line{i.lineId, *product, std::nullopt, i.quantity, i.quantityGrams, i.unitPrice};
    if (i.variantId) {
      auto size = sizes.constFind(*i.variantId);
      // The size must still belong to the product named in the draft, or the line would pair one
      // product with another's size.
      if (size == sizes.constEnd() || size->productId != i.productId) continue;
      // A sized line needs a valid piece count and a line without a size needs a valid weight; the
      // other amount is copied over unchecked.
      if (!i.quantity || pieceQuantityProblem(*i.quantity)) continue;
      line.variant = *size;
    } else if (!i.quantityGrams || weighedQuantityProblem(*i.quantityGrams)) {
      continue;
    }
    cart.items.push_back(std::move(line));
  }
  for (const auto& d : draft.deals) {
    if (pieceQuantityProblem(d.quantity) || !(d.price >= 0)) continue;
    // One bad component drops the whole deal, since a deal without it would count its stock
    // wrongly. An empty component list passes.
    const bool sound = std::all_of(d.components.begin(), d.components.end(), [](const CartDealComponent& c) {
      return c.qty >= 0 && c.qty <= kMaxLinePieces && c.sellingPrice >= 0;
    });
    if (!sound) continue;
    cart.deals.push_back(d);
  }
  // A discount or switch alone does not make a cart: when no line survives, the caller gets none
  // and keeps its present state.
  if (cart.isEmpty()) return std::nullopt;
  cart.discount = draft.discount > 0 ? draft.discount : 0.0;
  cart.chhoot = draft.chhoot;
  return cart;
}

}  // namespace zanvo
