#pragma once
// One `product_variants` row: a size or pack of a product sold in whole pieces.
#include "platform/db/Row.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zanvo {

struct ProductVariant {
  QString id;
  QString productId;
  QString sizeLabel;
  double sellingPrice = 0;
  std::optional<double> costPrice;
  qint64 stockQuantity = 0;
  std::optional<qint64> lowStockThreshold;
  qint64 displayOrder = 0;
  std::optional<QString> barcode;
  std::optional<QDateTime> deletedAt;

  bool isOutOfStock() const { return stockQuantity < 1; }

  // Throws WrongTypeError when id, shop_id or selling_price is missing or a column is of the
  // wrong kind; a NULL product_id or size_label reads as "".
  static ProductVariant fromRow(const Row& row);
  bool operator==(const ProductVariant&) const = default;
};

}  // namespace zanvo
