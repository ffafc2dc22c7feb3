#pragma once
// Catalogue texts by dotted key, for the places that hold keys as data (the navigation
// registry). Screens otherwise read zanvo::t().section.key directly.
#include "i18n/Strings.h"

#include <QString>

namespace zanvo::ui {

// The text of `key` in the current language; the key itself when the catalogue lacks it.
inline QString tk(const QString& key) {
  const auto entry = t()[key];
  return entry ? entry->text() : key;
}

}  // namespace zanvo::ui
