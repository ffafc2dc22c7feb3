#pragma once
// One `products` row. Weighed products carry their own rate and stock (in grams, millilitres
// or units); products sold in sizes carry them on their ProductVariant rows.
#include "platform/db/Row.h"

#include <QString>
#include <optional>

namespace zanvo {

struct Product {
  QString id;
  QString categoryId;
  QString name;
  std::optional<QString> brand;
  bool isWeighed = false;
  std::optional<QString> weighedUnit;
  std::optional<double> currentRatePerUnit;
  std::optional<qint64> currentStockGrams;
  std::optional<qint64> lowStockThresholdGrams;
  bool trackStock = true;
  std::optional<QString> barcode;

  // Throws WrongTypeError when id, category_id, name or shop_id is missing or not text.
  static Product fromRow(const Row& row);
  bool operator==(const Product&) const = default;
};

}  // namespace zanvo
