#pragma once
// How the stock forms read what was typed: decimals and whole numbers from trimmed text,
// and the check of a required price or rate.
#include <QString>
#include <optional>

namespace zanvo::stock {

// The trimmed text as a finite real number; none for empty text or text that spells none.
std::optional<double> parseDecimal(const QString& text);
// The trimmed text as a whole number (an optional sign, digits only); none otherwise.
std::optional<qint64> parseWhole(const QString& text);
// True when the text reads as a number that is not negative (a price or rate field passes).
bool isRequiredNumber(const QString& text);
// The shortest text that reads back as the same number, always with a decimal point
// (120 -> "120.0", 12.5 -> "12.5"), as a stored price is put back into its field.
QString decimalFieldText(double value);

}  // namespace zanvo::stock
