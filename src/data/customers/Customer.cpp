/*
 * Reads a stored customer row into a Customer and derives the label shown for it. The label
 * follows the shop test, so a row typed "shop" with a blank business name is shown under the
 * person's name.
 */
#include "data/customers/Customer.h"

#include "data/shared/Store.h"

namespace zanvo {

Customer Customer::fromRow(const Row& row) {
  Customer c;
  c.id = rowread::requireText(row, QStringLiteral("id"));
  // Checked but not kept: Customer has no field for the shop.
  rowread::checkText(row, QStringLiteral("shop_id"));
  // A synced row may lack what this program always writes; it still shows, with blanks.
  c.name = rowread::optText(row, QStringLiteral("name")).value_or(QString());
  c.phone = rowread::optText(row, QStringLiteral("phone")).value_or(QString());
  c.creditLimit = rowread::optReal(row, QStringLiteral("credit_limit"));
  c.customerType = rowread::optText(row, QStringLiteral("customer_type")).value_or(QStringLiteral("individual"));
  c.businessName = rowread::optText(row, QStringLiteral("business_name"));
  rowread::checkTextOrNull(row, QStringLiteral("address"));
  rowread::checkTextOrNull(row, QStringLiteral("vendor_id"));
  return c;
}

bool Customer::isShop() const {
  return customerType == QLatin1String("shop") && businessName && !businessName->trimmed().isEmpty();
}

QString Customer::displayName() const {
  if (!isShop()) return name;
  // " Noor Traders " with the name "Ali" gives "Noor Traders (Ali)".
  return businessName->trimmed() + QStringLiteral(" (") + name + QStringLiteral(")");
}

}  // namespace zanvo
