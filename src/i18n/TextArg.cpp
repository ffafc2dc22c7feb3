#include "i18n/TextArg.h"

#include <QLocale>
#include <cmath>

namespace zanvo {

TextArg::TextArg(double number) : text_(realToText(number)) {}

QString realToText(double number) {
  if (std::isnan(number)) return QStringLiteral("NaN");
  if (std::isinf(number)) return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  const double mag = std::fabs(number);
  // Plain digits between 1e-6 and 1e21, exponent form outside; shortest exact digits either way.
  const char format = (mag == 0 || (mag >= 1e-6 && mag < 1e21)) ? 'f' : 'e';
  QString s = QString::number(number, format, QLocale::FloatingPointShortest);
  // A whole value still shows one decimal (2.0), so a real number never reads as an integer.
  if (format == 'f' && !s.contains(u'.')) s += QStringLiteral(".0");
  return s;
}

}  // namespace zanvo
