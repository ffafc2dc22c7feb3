/*
 * Turns typed text, dates and totals into the values and labels of the expense screens. Each
 * function works from its arguments and the current language's texts, and "today" is passed in
 * rather than read from the clock. Typed amounts go in through checkAmount() and stored ones come
 * back through amountFieldText(), whose grouping commas checkAmount() removes again. The report
 * functions handle a zero base before dividing.
 */
#include "core/expenses/ExpenseRules.h"

#include "core/format/Format.h"
#include "i18n/Strings.h"

#include <QRegularExpression>
#include <cmath>

namespace zanvo {

namespace {
// Half up (towards +infinity) for the shown percentages.
int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }
}  // namespace

AmountCheck checkAmount(const QString& text) {
  // No sign or exponent passes, so "-5" and "1e3" are not numbers, and the notPositive answer
  // below is left for zero.
  static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
  QString s = text.trimmed();
  // Removed before matching, since the pattern knows no commas; a text of commas alone becomes
  // empty and fails.
  s.remove(QLatin1Char(','));
  if (!number.match(s).hasMatch()) return {0, AmountProblem::notANumber};
  bool ok = false;
  const double v = s.toDouble(&ok);
  // A very long run of digits passes the pattern yet can exceed a double's range.
  if (!ok || !std::isfinite(v)) return {0, AmountProblem::notANumber};
  if (v <= 0) return {0, AmountProblem::notPositive};
  return {v, AmountProblem::none};
}

QString amountProblemText(AmountProblem problem) {
  switch (problem) {
    case AmountProblem::none: return QString();
    case AmountProblem::notANumber: return t().expenses.enterAmount;
    case AmountProblem::notPositive: return t().expenses.amountPositive;
  }
  return QString();
}

QString amountFieldText(double amount) {
  if (!std::isfinite(amount)) return QString();
  // Rounding to whole paisa before splitting lets the fraction carry: 1.999 becomes 200 paisa and
  // shows as "2", while 1234.56 becomes 123456 and splits into 1234 and 56.
  const qint64 paisa = std::llround(amount * 100);
  const qint64 whole = paisa / 100;
  const qint64 cents = std::llabs(paisa % 100);
  QString text = formatPkrNoPrefix(static_cast<double>(whole));
  // A whole part of 0 has lost the sign: -0.5 is -50 paisa, which must read "-0.50".
  if (paisa < 0 && whole == 0) text = QStringLiteral("-0");
  if (cents == 0) return text;
  return text + QLatin1Char('.') + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

QString expenseDayLabel(const QString& dayKey, const QDate& today) {
  const QDate day = QDate::fromString(dayKey, Qt::ISODate);
  if (!day.isValid()) return dayKey;
  // Negative for a future day, which therefore passes both tests below and gets a dated label.
  const qint64 back = day.daysTo(today);
  if (back == 0) return t().expenses.periodToday;
  if (back == 1) return t().expenses.yesterday;
  if (day.year() == today.year()) return QStringLiteral("%1 %2").arg(day.day()).arg(monthAbbrev(day.month()));
  return QStringLiteral("%1 %2 %3").arg(day.day()).arg(monthAbbrev(day.month())).arg(day.year());
}

QString entryCountText(int count) {
  return count == 1 ? t().expenses.entryOne : t().expenses.entryMany({.n = count});
}

QString postedCountText(int count) {
  if (count <= 0) return QString();
  return count == 1 ? t().expenses.generatedOne : t().expenses.generatedMany({.n = count});
}

QString ordinal(int n) {
  const int lastTwo = std::abs(n) % 100;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th", also in 111; 21 goes on to its last digit and gets "st".
  if (lastTwo < 11 || lastTwo > 13) {
    switch (std::abs(n) % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  return QString::number(n) + QLatin1String(suffix);
}

QString recurringSubtitle(int dayOfMonth, const std::optional<QString>& categoryName) {
  QString text = ordinal(dayOfMonth) + QStringLiteral(" of each month");
  if (categoryName) text += QStringLiteral(" · ") + *categoryName;
  return text;
}

QString recurringTitle(const std::optional<QString>& description, const std::optional<QString>& categoryName) {
  // A description of spaces alone counts as absent.
  const QString d = description.value_or(QString()).trimmed();
  if (!d.isEmpty()) return d;
  if (categoryName) return *categoryName;
  return t().expenses.recurringFallbackName;
}

ExpenseRange previousRange(const ExpenseRange& range) {
  // One less than the number of days, as both ends are included. For 10 to 16 March it is 6,
  // giving 3 to 9 March. A whole month is matched by day count, not by the calendar month before
  // it.
  const qint64 length = range.from.daysTo(range.to);
  const QDate end = range.from.addDays(-1);
  return {end.addDays(-length), end};
}

std::optional<SpendingChange> spendingChange(double total, double previous) {
  // Written as a negation so that NaN is refused as well.
  if (!(previous > 0)) return std::nullopt;
  const double pct = (total - previous) / previous * 100.0;
  // Equal totals give 0 percent with increase false.
  return SpendingChange{total > previous, roundHalfUp(std::abs(pct))};
}

QString shareText(double categoryTotal, double spanTotal) {
  if (spanTotal == 0) return QStringLiteral("—");
  return QString::number(roundHalfUp(categoryTotal / spanTotal * 100.0)) + QLatin1Char('%');
}

BarWeights categoryBarWeights(double categoryTotal, double largestTotal) {
  if (largestTotal == 0) return {};
  // 250 against a largest total of 1000 gives weights 250 and 750.
  const double k = std::round(categoryTotal / largestTotal * 1000.0);  // halves away from zero
  if (!std::isfinite(k)) return {};
  // At least 1, so a tiny or negative total still has a sliver of bar.
  const int filled = static_cast<int>(std::clamp(k, 1.0, 1000.0));
  const int rest = static_cast<int>(std::clamp(1000.0 - k, 0.0, 1000.0));
  return {filled, rest};
}

double monthBarHeight(double total, double largestTotal) {
  if (!(largestTotal > 0)) return 2;
  // The added 2 keeps an empty month visible: 50 of 200 gives 25 + 2 = 27.
  return std::clamp(total / largestTotal * 100.0 + 2.0, 2.0, 102.0);
}

QString monthBarLabel(const QString& label) {
  const QStringList parts = label.split(QLatin1Char('-'));
  if (parts.size() != 2) return label;
  bool ok = false;
  const int m = parts[1].toInt(&ok);
  // monthAbbrev() returns an empty text outside 1 to 12, which would leave the bar without a
  // label.
  if (!ok || m < 1 || m > 12) return label;
  return monthAbbrev(m);
}

}  // namespace zanvo
