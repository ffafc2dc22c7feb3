#pragma once
// What the vendor list shows, on plain values: which vendors are listed for the typed search
// (the "Cash / Bazaar" vendor has its own fixed entry), their second line, and the payables
// card's count line.
#include "data/vendors/Vendor.h"

#include <QString>
#include <vector>

namespace zanvo::features::vendors {

// Drops the vendor named "Cash / Bazaar" (any letter case); with a search, keeps the vendors
// whose name or phone (or a word of it) starts with the trimmed query.
std::vector<Vendor> listedVendors(const std::vector<Vendor>& vendors, const QString& query);
// The contact person and the phone, those present, joined by " · ".
QString vendorSubtitle(const Vendor& vendor);
// "1 vendor to pay", "3 vendors to pay".
QString payablesCountLine(qint64 count);
// The first character of the name in upper case, "?" for an empty name.
QString vendorInitial(const QString& name);

}  // namespace zanvo::features::vendors
