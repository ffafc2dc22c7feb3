/*
 * Builds a RawItem from a database row: the id goes through requireText, while an absent name,
 * unit or number becomes "", "kg" or 0, so callers handle plain values.
 */
#include "data/vendors/RawItem.h"

#include "data/shared/Store.h"

namespace zanvo {

using namespace rowread;

RawItem RawItem::fromRow(const Row& row) {
  RawItem r;
  r.id = requireText(row, QStringLiteral("id"));
  r.name = optText(row, QStringLiteral("name")).value_or(QString());
  r.unit = optText(row, QStringLiteral("unit")).value_or(QStringLiteral("kg"));
  r.currentStock = optReal(row, QStringLiteral("current_stock")).value_or(0);
  r.unitCost = optReal(row, QStringLiteral("unit_cost")).value_or(0);
  r.lowStockThreshold = optReal(row, QStringLiteral("low_stock_threshold")).value_or(0);
  return r;
}

}  // namespace zanvo
