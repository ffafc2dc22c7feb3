/*
 * Reduces a typed quantity and cost to an amount to receive, or to none, and words quantities,
 * names and counts for display.
 */
#include "core/vendors/RawReceiving.h"

#include "i18n/Strings.h"

#include <cmath>

namespace zanvo {

std::optional<double> rawLineQuantity(double q, double cost) {
  if (!std::isfinite(q) || !std::isfinite(cost) || !(q > 0) || !(cost > 0)) return std::nullopt;
  return q;
}

std::optional<qint64> sizeLinePieces(double q, double cost) {
  // The 1e12 ceiling keeps llround within qint64. Small negative quantities pass here and are
  // dropped by the piece check below; 2.5 becomes 3.
  if (!std::isfinite(q) || !std::isfinite(cost) || !(cost > 0) || q > 1e12) return std::nullopt;
  const qint64 pieces = std::llround(q);  // halves away from zero
  if (pieces <= 0) return std::nullopt;   // 0.4 rounds to no pieces: nothing to receive
  return pieces;
}

QString rawQuantityText(double q) {
  // The size bound comes before the cast, so infinity and huge values take the decimal form
  // instead of overflowing qint64.
  if (q == std::floor(q) && std::abs(q) < 1e15) return QString::number(qint64(q));
  return QString::number(q, 'f', 2);
}

QString receivableSizeName(const QString& productName, const QString& sizeLabel) {
  if (sizeLabel.isEmpty() || sizeLabel.toLower() == QLatin1String("default")) return productName;
  return productName + QStringLiteral(" (") + sizeLabel + QLatin1Char(')');
}

QString receivingItemCount(qint64 count) {
  const auto& s = t().stock;
  return count == 1 ? s.dealItemOne({.n = count}) : s.dealItemMany({.n = count});
}

}  // namespace zanvo
