/*
 * Turns a database row into a product: the id, category and name must be text, while the other
 * columns may be absent and stay empty optionals.
 */
#include "data/models/Product.h"

#include "data/store/Store.h"

namespace zanvo {

using namespace rowread;

Product Product::fromRow(const Row& row) {
  Product p;
  p.id = requireText(row, QStringLiteral("id"));
  p.categoryId = requireText(row, QStringLiteral("category_id"));
  p.name = requireText(row, QStringLiteral("name"));
  p.brand = optText(row, QStringLiteral("brand"));
  // Only an explicit 1 marks a weighed product; a never-set track flag means tracked.
  p.isWeighed = optInt(row, QStringLiteral("is_weighed")) == 1;
  p.weighedUnit = optText(row, QStringLiteral("weighed_unit"));
  p.currentRatePerUnit = optReal(row, QStringLiteral("current_rate_per_unit"));
  p.currentStockGrams = optInt(row, QStringLiteral("current_stock_grams"));
  p.lowStockThresholdGrams = optInt(row, QStringLiteral("low_stock_threshold_grams"));
  // An empty optional differs from 0, so an absent flag gives true here, while it fails the `== 1`
  // test above.
  p.trackStock = optInt(row, QStringLiteral("track_stock")) != 0;
  p.barcode = optText(row, QStringLiteral("barcode"));
  // Checked but not stored: a row with a bad shop_id still stops the read.
  checkText(row, QStringLiteral("shop_id"));
  checkNumberOrNull(row, QStringLiteral("is_active"));
  return p;
}

}  // namespace zanvo
