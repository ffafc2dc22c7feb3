#pragma once
// One of the shop's best-selling sizes of the last seven days.
#include "platform/db/Row.h"

#include <QString>
#include <optional>

namespace zanvo {

struct TopSeller {
  QString variantId;
  QString productName = QStringLiteral("Unknown");
  std::optional<QString> variantLabel;
  qint64 unitsSold = 0;

  // Throws WrongTypeError when `product_variant_id` is missing.
  static TopSeller fromRow(const Row& row);
  bool operator==(const TopSeller&) const = default;
};

}  // namespace zanvo
