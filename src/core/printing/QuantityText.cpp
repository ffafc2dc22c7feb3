#include "core/printing/QuantityText.h"

#include "core/format/Format.h"

namespace zanvo {

QString weighedQuantityText(qint64 amount, const QString& unit) {
  const QString u = unit.isEmpty() ? QStringLiteral("kg") : unit;
  if (u == QLatin1String("kg") || u == QLatin1String("litre")) {
    // Hundredths of the unit, halves away from zero, in whole numbers so 1.005 never drifts.
    const bool negative = amount < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(amount) : quint64(amount);
    const quint64 hundredths = (magnitude + 5) / 10;
    QString text = QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    if (negative && hundredths > 0) text.prepend(QLatin1Char('-'));
    return text + QLatin1Char(' ') + shortUnit(u);
  }
  return QString::number(amount) + QLatin1Char(' ') + shortUnit(u);
}

}  // namespace zanvo
