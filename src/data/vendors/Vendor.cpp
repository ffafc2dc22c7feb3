/*
 * Reads a vendor row into a Vendor; shop_id is only checked, not kept, and a NULL contact person
 * or phone stays empty.
 */
#include "data/vendors/Vendor.h"

#include "data/shared/Store.h"

namespace zanvo {

Vendor Vendor::fromRow(const Row& row) {
  Vendor v;
  v.id = rowread::requireText(row, QStringLiteral("id"));
  rowread::checkText(row, QStringLiteral("shop_id"));
  v.name = rowread::optText(row, QStringLiteral("name")).value_or(QString());
  v.contactPerson = rowread::optText(row, QStringLiteral("contact_person"));
  v.phone = rowread::optText(row, QStringLiteral("phone"));
  return v;
}

}  // namespace zanvo
