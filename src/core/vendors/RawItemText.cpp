/*
 * Words raw-item amounts for rows and form fields and tests for low stock; a fraction gets one
 * decimal on a row but two in a field.
 */
#include "core/vendors/RawItemText.h"

#include "core/format/Format.h"

#include <cmath>

namespace zanvo {

namespace {
bool whole(double v) { return std::isfinite(v) && v == std::floor(v); }
}  // namespace

QString rawItemStockText(double stock, const QString& unit) {
  if (unit == QLatin1String("piece")) return QString::number(stock, 'f', 0) + QStringLiteral(" pcs");
  // Wholeness is judged before rounding, so 2.96 reads "3.0 kg", not "3 kg".
  return (whole(stock) ? QString::number(stock, 'f', 0) : QString::number(stock, 'f', 1)) + QLatin1Char(' ') + unit;
}

QString rawItemStockLine(double stock, double unitCost, const QString& unit) {
  return rawItemStockText(stock, unit) + QStringLiteral(" in stock · ") + formatPkr(unitCost) + QLatin1Char('/') + unit;
}

// A threshold of 0 turns the test off, even when stock is 0.
bool rawItemIsLow(double stock, double lowStockThreshold) { return lowStockThreshold > 0 && stock <= lowStockThreshold; }

QString rawItemFieldText(double value) {
  if (value == 0) return QString();
  return whole(value) ? QString::number(value, 'f', 0) : QString::number(value, 'f', 2);
}

}  // namespace zanvo
