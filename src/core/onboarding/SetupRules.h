#pragma once
// Small rules of the road from sign-up to the first products.
#include "core/onboarding/SignupRules.h"

#include <QString>

namespace zanvo::onboarding {

// The business type as the setup screen shows it: its name in the screen's language, in capitals
// where the script has them ("general_store" -> "GENERAL STORE"); a code without a name as
// itself, "_" read as a space.
inline QString businessTypeCaption(const QString& code) { return humanizeType(code).toUpper().replace('_', ' '); }

// The onboarding pages wait for the new shop's data themselves: the first-sync screen never
// replaces them, or a sign-up still running would lose its page (and the shop code with it).
inline bool waitsForSyncItself(const QString& path) {
  return path == QLatin1String("/onboarding/signup") || path == QLatin1String("/onboarding/setup") ||
         path == QLatin1String("/onboarding/products");
}

}  // namespace zanvo::onboarding
