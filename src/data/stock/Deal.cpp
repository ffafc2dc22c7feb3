/*
 * Turns query rows into Deal and DealComponent values, replacing NULL in most columns with a
 * default.
 */
#include "data/stock/Deal.h"

#include "data/shared/Store.h"

namespace zanvo {

using namespace rowread;

Deal Deal::fromRow(const Row& row) {
  Deal d;
  d.id = requireText(row, QStringLiteral("id"));
  d.name = optText(row, QStringLiteral("name")).value_or(QString());
  d.price = optReal(row, QStringLiteral("price")).value_or(0);
  d.itemCount = int(optInt(row, QStringLiteral("item_count")).value_or(0));
  // The image column is checked here but its value is not stored.
  checkTextOrNull(row, QStringLiteral("image_url"));
  return d;
}

DealComponent DealComponent::fromRow(const Row& row) {
  DealComponent c;
  c.productVariantId = optText(row, QStringLiteral("product_variant_id")).value_or(QString());
  c.productName = optText(row, QStringLiteral("product_name")).value_or(QString());
  c.variantLabel = optText(row, QStringLiteral("variant_label"));
  c.sellingPrice = optReal(row, QStringLiteral("selling_price")).value_or(0);
  // A component without a quantity counts as one piece, whereas a missing price above becomes 0.
  c.quantity = int(optInt(row, QStringLiteral("quantity")).value_or(1));
  return c;
}

}  // namespace zanvo
