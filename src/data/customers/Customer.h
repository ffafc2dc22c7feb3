#pragma once
// A customer of the shop (one `customers` row) as the screens read it.
#include "platform/db/Row.h"

#include <QString>
#include <optional>

namespace zanvo {

struct Customer {
  QString id;
  QString name;   // the person's name (a shop customer's owner or contact)
  QString phone;
  std::optional<double> creditLimit;
  QString customerType = QStringLiteral("individual");  // "individual" or "shop"
  std::optional<QString> businessName;

  // Throws WrongTypeError when `id` or `shop_id` is missing; a NULL name or phone reads as "".
  static Customer fromRow(const Row& row);

  // A shop customer: type exactly "shop" with a business name that is not blank.
  bool isShop() const;
  // "Business (Name)" for a shop customer, else the name.
  QString displayName() const;

  bool operator==(const Customer&) const = default;
};

}  // namespace zanvo
