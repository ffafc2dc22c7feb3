/*
 * Pure functions that filter the vendor list and word its texts, working on the values passed in
 * and keeping the vendors' order.
 */
#include "features/vendors/VendorListRules.h"

#include "core/search/SearchMatch.h"
#include "data/vendors/VendorQueries.h"

namespace zanvo::features::vendors {

std::vector<Vendor> listedVendors(const std::vector<Vendor>& vendors, const QString& query) {
  const QString bazaar = kCashBazaarVendorName.toLower();
  const QString q = query.trimmed();
  std::vector<Vendor> out;
  for (const auto& v : vendors) {
    // Tested before the search, so typing the name can't bring this vendor back into the list.
    if (v.name.toLower() == bazaar) continue;
    if (!q.isEmpty()) {
      QStringList texts{v.name};
      if (v.phone) texts << *v.phone;
      if (!searchMatchesAny(texts, q)) continue;
    }
    out.push_back(v);
  }
  return out;
}

QString vendorSubtitle(const Vendor& v) {
  QStringList parts;
  // An optional can hold an empty string; skipping that too avoids a stray separator.
  if (v.contactPerson && !v.contactPerson->isEmpty()) parts << *v.contactPerson;
  if (v.phone && !v.phone->isEmpty()) parts << *v.phone;
  return parts.join(QStringLiteral(" · "));
}

// Only exactly 1 takes the singular, so 0 gives "0 vendors to pay".
QString payablesCountLine(qint64 count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" vendor") : QStringLiteral(" vendors")) +
         QStringLiteral(" to pay");
}

QString vendorInitial(const QString& name) { return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(); }

}  // namespace zanvo::features::vendors
