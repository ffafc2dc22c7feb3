/*
 * Builds a size from a database row, separating columns it cannot do without from those with a
 * fallback.
 */
#include "data/stock/ProductVariant.h"

#include "data/shared/Store.h"

namespace zanvo {

using namespace rowread;

ProductVariant ProductVariant::fromRow(const Row& row) {
  ProductVariant v;
  v.id = requireText(row, QStringLiteral("id"));
  v.productId = optText(row, QStringLiteral("product_id")).value_or(QString());
  v.sizeLabel = optText(row, QStringLiteral("size_label")).value_or(QString());
  // No fallback for the price: a size read as Rs 0 could be sold for nothing.
  v.sellingPrice = requireReal(row, QStringLiteral("selling_price"));
  // An unknown cost stays empty instead of becoming 0, so the two remain distinguishable.
  v.costPrice = optReal(row, QStringLiteral("cost_price"));
  // A NULL stock reads as 0, which isOutOfStock reports as out of stock.
  v.stockQuantity = optInt(row, QStringLiteral("stock_quantity")).value_or(0);
  v.lowStockThreshold = optInt(row, QStringLiteral("low_stock_threshold"));
  v.displayOrder = optInt(row, QStringLiteral("display_order")).value_or(0);
  v.barcode = optText(row, QStringLiteral("barcode"));
  v.deletedAt = optDateTime(row, QStringLiteral("deleted_at"));
  // These two columns are not stored in the value; they are read only so that a malformed row is
  // rejected.
  checkText(row, QStringLiteral("shop_id"));
  checkNumberOrNull(row, QStringLiteral("is_active"));
  return v;
}

}  // namespace zanvo
