/*
 * Converts between form text and numbers, giving an empty optional rather than 0 for text it can't
 * read.
 */
#include "core/stock/StockNumbers.h"

#include <QLocale>
#include <cmath>

namespace zanvo::stock {

std::optional<double> parseDecimal(const QString& text) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  bool ok = false;
  const double v = QLocale::c().toDouble(s, &ok);
  // Spelled-out "inf" and "nan" can parse successfully, so finiteness is tested as well.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<qint64> parseWhole(const QString& text) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 v = s.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return v;
}

bool isRequiredNumber(const QString& text) {
  const auto v = parseDecimal(text);
  return v && *v >= 0;
}

QString decimalFieldText(double value) {
  QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // Looking for 'e' and 'n' keeps ".0" off exponents ("1e+20") and off "inf" and "nan".
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n')))
    s += QStringLiteral(".0");
  return s;
}

}  // namespace zanvo::stock
