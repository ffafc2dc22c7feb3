/*
 * Checks quantities and the amount paid, answering with a translated sentence instead of throwing.
 * Typed text is read digit by digit and ends in the same range test as a quantity that is already
 * a number, so both routes share limits and wording. A separate step picks deliberate sale
 * refusals out of caught exceptions.
 */
#include "core/sale/SaleInput.h"

#include "core/format/Format.h"
#include "core/sale/Money.h"
#include "i18n/Strings.h"

#include <cmath>

namespace zanvo {

namespace {

QString limitText(qint64 max) {
  // Grouped like money so the limit is easy to read: 999,999.
  return formatPkrNoPrefix(double(max));
}

std::optional<QString> problem(qint64 value, qint64 max) {
  if (value < 1) return t().sale.quantityNotPositive;
  if (value > max) return t().sale.quantityTooLarge({.max = limitText(max)});
  return std::nullopt;
}

ParsedQuantity parse(const QString& text, qint64 max) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return {std::nullopt, t().sale.quantityNotNumber};
  // A leading minus, ASCII or Unicode, is singled out so that "-5" is reported as not positive
  // rather than as not a number.
  if (s.startsWith(QLatin1Char('-')) || s.startsWith(QChar(0x2212))) return {std::nullopt, t().sale.quantityNotPositive};
  qint64 value = 0;
  bool tooLarge = false;
  for (const QChar c : s) {
    if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QChar(0x066B)) return {std::nullopt, t().sale.quantityNotWhole};
    const int d = c.digitValue();
    if (!c.isDigit() || d < 0) return {std::nullopt, t().sale.quantityNotNumber};
    // Past the limit the value stops growing but the scan goes on, so "1000000x" is still reported
    // as not a number, not as too large.
    if (!tooLarge) {
      value = value * 10 + d;
      if (value > max) tooLarge = true;  // stop before the number can overflow
    }
  }
  if (tooLarge) return {std::nullopt, t().sale.quantityTooLarge({.max = limitText(max)})};
  // Only zero can still fail here, as in "000".
  if (auto p = problem(value, max)) return {std::nullopt, *p};
  return {value, QString()};
}

}  // namespace

ParsedQuantity parsePieceQuantity(const QString& text) { return parse(text, kMaxLinePieces); }
ParsedQuantity parseWeighedQuantity(const QString& text) { return parse(text, kMaxLineBaseUnits); }

std::optional<QString> pieceQuantityProblem(qint64 pieces) { return problem(pieces, kMaxLinePieces); }
std::optional<QString> weighedQuantityProblem(qint64 baseUnits) { return problem(baseUnits, kMaxLineBaseUnits); }

std::optional<QString> amountPaidProblem(double amountPaid, double total) {
  // This comes first because toPaisa turns NaN into 0, which could pass the comparison below.
  if (!std::isfinite(amountPaid)) return t().checkout.amountNotNumber;
  if (toPaisa(amountPaid) > toPaisa(total)) return t().checkout.paidAboveTotal({.total = formatPkr(total)});
  return std::nullopt;
}

std::optional<UserFacingError> saleRefusalForUser(const std::exception& error) {
  const auto* refused = dynamic_cast<const SaleRefusedError*>(&error);
  if (!refused) return std::nullopt;
  return UserFacingError{refused->message(), WorkFate::notSaved, refused->toString(), std::nullopt};
}

}  // namespace zanvo
