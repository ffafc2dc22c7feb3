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
  // A digest of the fields, made once when the value is read (fromRow), 0 for a value made by
  // hand. Two values with the same non-zero digest are equal without comparing their texts,
  // which keeps a re-delivered 50,000-row list cheap to compare; code that changes a read
  // value sets it back to 0 (or to digest()).
  quint64 rowDigest = 0;

  // Throws WrongTypeError when id or shop_id is missing, or a column is of the wrong kind;
  // a NULL category_id or name reads as "".
  static Product fromRow(const Row& row);
  // A 64-bit hash of every field but rowDigest, never 0.
  quint64 digest() const;
  // The fields; the digest only answers early.
  bool operator==(const Product& o) const {
    if (rowDigest != 0 && rowDigest == o.rowDigest) return true;
    return id == o.id && categoryId == o.categoryId && name == o.name && brand == o.brand &&
           isWeighed == o.isWeighed && weighedUnit == o.weighedUnit && currentRatePerUnit == o.currentRatePerUnit &&
           currentStockGrams == o.currentStockGrams && lowStockThresholdGrams == o.lowStockThresholdGrams &&
           trackStock == o.trackStock && barcode == o.barcode;
  }
};

}  // namespace zanvo
