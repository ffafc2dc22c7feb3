#pragma once
// A supplier of the shop (one `vendors` row).
#include "platform/db/Row.h"

#include <QString>
#include <optional>

namespace zanvo {

struct Vendor {
  QString id;
  QString name;
  std::optional<QString> contactPerson;
  std::optional<QString> phone;

  // Throws WrongTypeError when `id` or `shop_id` is missing; a NULL name reads as "".
  static Vendor fromRow(const Row& row);
  bool operator==(const Vendor&) const = default;
};

}  // namespace zanvo
