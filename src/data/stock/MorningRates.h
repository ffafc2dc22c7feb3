#pragma once
// Saving the day's rates of weighed products: only numbers that differ from the stored
// rate are written, all in one transaction.
#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

struct RateEdit {
  QString productId;
  std::optional<double> storedRate;
  QString typed;  // the field's text
};

// The text a rate field starts with: two decimals, or empty without a rate.
QString rateFieldText(const std::optional<double>& rate);
// Writes every typed number that differs from its stored rate (text that is not a number
// is skipped) and returns how many were written. A failure writes none.
int saveMorningRates(const std::vector<RateEdit>& edits);
// "1 rate updated.", "3 rates updated." (one language).
QString ratesUpdatedText(int count);

}  // namespace zanvo
