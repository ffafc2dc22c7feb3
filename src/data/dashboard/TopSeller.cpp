/*
 * Turns one grouped result row into a top seller; only the variant id is required, while a missing
 * name, label or count falls back to a default.
 */
#include "data/dashboard/TopSeller.h"

#include "data/shared/Store.h"

namespace zanvo {

TopSeller TopSeller::fromRow(const Row& row) {
  TopSeller s;
  s.variantId = rowread::requireText(row, QStringLiteral("product_variant_id"));
  s.productName = rowread::optText(row, QStringLiteral("product_name_snapshot")).value_or(QStringLiteral("Unknown"));
  s.variantLabel = rowread::optText(row, QStringLiteral("variant_label_snapshot"));
  s.unitsSold = rowread::optInt(row, QStringLiteral("units_sold")).value_or(0);
  return s;
}

}  // namespace zanvo
