#pragma once
// What the settings screens decide without a screen: the business type's label, the refund
// limit choices and which one a stored value selects, the printer speeds.
#include <QString>
#include <optional>
#include <vector>

namespace zanvo::features::settings {

// The label of a stored business type; "Not set" (in the current language) for no value or
// an unknown code.
QString businessTypeLabel(const std::optional<QString>& businessType);

struct RefundChoice {
  int value;      // -1: no limit; else days
  QString label;  // in the current language
  bool operator==(const RefundChoice&) const = default;
};
// The seven choices (no limit, same day, 1, 3, 7, 15, 30 days) and, when the stored value is
// none of them (written by another client), that value as an extra entry in its place by
// size, so the list never shows a limit the shop does not have.
std::vector<RefundChoice> refundChoices(std::optional<int> stored);
// The choice a stored value selects: -1 for none (or a negative number), else the days.
int refundChoiceValue(std::optional<int> stored);
// What a choice stores: none for -1 (any negative value), else the days.
std::optional<int> refundStoredValue(int choice);

// 9600, 19200, 38400, 57600, 115200.
const std::vector<int>& printerSpeeds();
QString printerSpeedLabel(int baud);

}  // namespace zanvo::features::settings
