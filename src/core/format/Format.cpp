/*
 * Builds display texts for money, dates and weighed quantities out of small shared helpers. Money
 * is rounded to a whole number first and then grouped as digits, with the sign put back last. The
 * date functions refuse an invalid time, convert to local time and only then take the date apart,
 * so the day shown is the local one. Quantities stay in integer arithmetic throughout, so no
 * binary rounding reaches the text.
 */
#include "core/format/Format.h"

#include <cmath>
#include <cstdlib>

namespace zanvo {

namespace {

// Digits of a non-negative whole number with a comma between groups of three.
QString groupThousands(quint64 value) {
  const QString digits = QString::number(value);
  QString out;
  out.reserve(digits.size() + digits.size() / 3);
  // The length of the short first group. 1234567 has 7 digits, so lead is 1 and commas go before
  // indexes 1 and 4, giving "1,234,567".
  const qsizetype lead = digits.size() % 3;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    // The test on i prevents a leading comma when the digit count is a multiple of three and lead
    // is 0.
    if (i > 0 && (i - lead) % 3 == 0) out += QLatin1Char(',');
    out += digits.at(i);
  }
  return out;
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

}  // namespace

QString monthAbbrev(int month) {
  static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // An empty text for a month out of range also keeps the array index within bounds.
  if (month < 1 || month > 12) return QString();
  return QString::fromLatin1(names[month - 1]);
}

QString formatPkrNoPrefix(double amount) {
  // Amounts are finite everywhere in the program; a stray NaN or infinity shows as 0
  // rather than as a number that was never there.
  if (!std::isfinite(amount)) return QStringLiteral("0");
  const double rounded = std::round(amount);     // halves away from zero
  if (rounded == 0) return QStringLiteral("0");  // never "-0"
  // Grouping works on an unsigned value, so the sign is set aside here and restored in the return.
  const double magnitude = std::fabs(rounded);
  // Beyond 2^63 nothing meaningful is left to group; clamp rather than overflow.
  const quint64 whole = magnitude >= 9.2e18 ? quint64(9200000000000000000ULL) : quint64(magnitude);
  const QString digits = groupThousands(whole);
  return rounded < 0 ? QLatin1Char('-') + digits : digits;
}

QString formatPkr(double amount) { return QStringLiteral("Rs ") + formatPkrNoPrefix(amount); }

QString formatClock(const QTime& time, const QString& am, const QString& pm) {
  // Hours 0 and 12 both show as 12, told apart by the am or pm word; 16 shows as 4.
  const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  return QStringLiteral("%1:%2 %3").arg(hour12).arg(twoDigits(time.minute()), time.hour() < 12 ? am : pm);
}

QString formatDateTime(const QDateTime& time) {
  if (!time.isValid()) return QString();
  // Converted before the date is taken, since a time late in the UTC day may already belong to the
  // next local day.
  const QDateTime local = time.toLocalTime();
  const QDate d = local.date();
  return QStringLiteral("%1 %2 %3, %4")
      .arg(d.day())
      .arg(monthAbbrev(d.month()))
      .arg(d.year())
      .arg(formatClock(local.time(), QStringLiteral("AM"), QStringLiteral("PM")));
}

QString formatDayMonth(const QDateTime& time) {
  if (!time.isValid()) return QString();
  const QDate d = time.toLocalTime().date();
  return QStringLiteral("%1 %2").arg(d.day()).arg(monthAbbrev(d.month()));
}

QString formatFullDate(const QDateTime& time) {
  if (!time.isValid()) return QString();
  const QDate d = time.toLocalTime().date();
  return QStringLiteral("%1 %2 %3").arg(d.day()).arg(monthAbbrev(d.month())).arg(d.year());
}

// Matching is exact, so a code in other letter case, such as "KG", comes back as it is.
QString shortUnit(const QString& unit) {
  if (unit == QLatin1String("gram")) return QStringLiteral("g");
  if (unit == QLatin1String("kg")) return QStringLiteral("kg");
  if (unit == QLatin1String("ml")) return QStringLiteral("ml");
  if (unit == QLatin1String("litre")) return QStringLiteral("L");
  if (unit == QLatin1String("piece")) return QStringLiteral("pc");
  if (unit == QLatin1String("dozen")) return QStringLiteral("dz");
  return unit.isNull() ? QString(QLatin1String("")) : unit;
}

QString formatWeighedAmount(qint64 amount, const QString& unit) {
  const QString u = unit.isEmpty() ? QStringLiteral("kg") : unit;
  // Only these two units hold amounts in thousandths; "gram" and "ml" products are never scaled
  // up, so 1500 of "gram" stays "1500 g".
  const bool thousandths = u == QLatin1String("kg") || u == QLatin1String("litre");
  if (thousandths) {
    const bool negative = amount < 0;
    // Negated as unsigned because the lowest qint64 has no positive counterpart and negating it
    // directly would overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(amount) : quint64(amount);
    // Below one whole unit the base unit is shown, sign included: -750 of "kg" gives "-750 g".
    if (magnitude < 1000) {
      return QString::number(amount) + (u == QLatin1String("kg") ? QStringLiteral(" g") : QStringLiteral(" ml"));
    }
    // Whole-number arithmetic: exactly three decimals, trailing zeros dropped.
    QString text = QString::number(magnitude / 1000);
    // The padding keeps the place value: 1050 leaves 50, which becomes "050" and then "05", giving
    // "1.05 kg". For 2000 all three zeros go and no point is written.
    QString fraction = QString::number(magnitude % 1000).rightJustified(3, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    if (!fraction.isEmpty()) text += QLatin1Char('.') + fraction;
    if (negative) text.prepend(QLatin1Char('-'));
    return text + (u == QLatin1String("kg") ? QStringLiteral(" kg") : QStringLiteral(" L"));
  }
  if (u == QLatin1String("gram")) return QString::number(amount) + QStringLiteral(" g");
  if (u == QLatin1String("ml")) return QString::number(amount) + QStringLiteral(" ml");
  // Reached by counted units such as "piece" and by unlisted ones, whose own text then follows the
  // number.
  return QString::number(amount) + QLatin1Char(' ') + shortUnit(u);
}

}  // namespace zanvo
