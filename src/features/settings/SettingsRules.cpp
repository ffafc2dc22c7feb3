/*
 * Translates stored settings values into the labels and choices the pages offer, and a refund
 * choice back into its stored form. A refund window that is absent or negative becomes the choice
 * -1, which goes back to storage as no value.
 */
#include "features/settings/SettingsRules.h"

#include "i18n/Strings.h"

#include <algorithm>
#include <utility>

namespace zanvo::features::settings {

// Settings names the stored type in its own words, not the sign-up wizard's longer ones.
QString businessTypeLabel(const std::optional<QString>& type) {
  const auto& s = t().settings;
  if (!type) return s.notSet;
  // Holds pointers to the translated strings, so only the matching label is copied. An unknown
  // code gets the same label as a missing one.
  const std::pair<const char*, const QString*> labels[] = {
      {"restaurant", &s.typeRestaurant}, {"general_store", &s.typeGeneralStore}, {"pharmacy", &s.typePharmacy},
      {"bakery", &s.typeBakery},         {"kiryana", &s.typeKiryana},            {"clothing", &s.typeClothing},
      {"wholesaler", &s.typeWholesaler}, {"other", &s.typeOther}};
  for (const auto& [code, label] : labels)
    if (*type == QLatin1String(code)) return *label;
  return s.notSet;
}

namespace {
QString labelFor(int value) {
  if (value < 0) return t().sales.refundWindowNone;
  if (value == 0) return t().sales.refundWindowToday;
  return t().sales.refundWindowDays({.days = QString::number(value)});
}
}  // namespace

std::vector<RefundChoice> refundChoices(std::optional<int> stored) {
  std::vector<int> values{-1, 0, 1, 3, 7, 15, 30};
  const int current = refundChoiceValue(stored);
  // Keeps a stored window outside the presets selectable: 10 goes between 7 and 15. upper_bound
  // relies on the presets being in ascending order.
  if (std::find(values.begin(), values.end(), current) == values.end())
    values.insert(std::upper_bound(values.begin(), values.end(), current), current);
  std::vector<RefundChoice> out;
  for (int v : values) out.push_back({v, labelFor(v)});
  return out;
}

// Zero is a real choice, refunds on the same day, so it must not be treated as unset.
int refundChoiceValue(std::optional<int> stored) { return stored && *stored >= 0 ? *stored : -1; }

std::optional<int> refundStoredValue(int choice) {
  if (choice < 0) return std::nullopt;
  return choice;
}

const std::vector<int>& printerSpeeds() {
  static const std::vector<int> speeds{9600, 19200, 38400, 57600, 115200};
  return speeds;
}

QString printerSpeedLabel(int baud) {
  return baud == 9600 ? t().settings.speedDefault({.baud = baud}) : QString::number(baud);
}

}  // namespace zanvo::features::settings
