/*
 * Thousandths of kg or litre are divided by 1000 and rounded to one decimal, so 2540 reads "2.5
 * kg"; the other cases go to formatWeighedAmount.
 */
#include "core/format/WeighedStock.h"

#include "core/format/Format.h"

namespace zanvo {

QString formatWeighedStock(qint64 amount, const QString& unit, bool smallInBase) {
  const QString u = unit.isEmpty() ? QStringLiteral("kg") : unit;
  if (u != QLatin1String("kg") && u != QLatin1String("litre")) return formatWeighedAmount(amount, u);
  if (smallInBase && amount > -1000 && amount < 1000) return formatWeighedAmount(amount, u);
  return QString::number(double(amount) / 1000.0, 'f', 1) + QLatin1Char(' ') + u;
}

}  // namespace zanvo
