/*
 * Turns report figures into the numbers and texts the report cards show, with no state kept
 * between calls. The text functions build on the numeric ones, so the margin and the change keep
 * one definition each, and both bar types take their weights from reportShareWeight. Most guards
 * are written as "above 0", which sends negative and NaN figures down the same path as zero.
 */
#include "core/reports/ReportCardRules.h"

#include "core/format/Format.h"
#include "i18n/Strings.h"

#include <algorithm>
#include <cmath>

namespace zanvo {

namespace {
// One decimal, never "-0.0".
QString oneDecimal(double value) {
  // Rounding comes before the zero test: -0.04 rounds to -0, which equals 0 and is replaced by
  // plain 0.
  const double r = std::round(value * 10) / 10;
  return QString::number(r == 0 ? 0.0 : r, 'f', 1);
}
}  // namespace

// A previous period at or below 0 is no base for a percentage: 0 would divide by zero and a
// negative one would flip the sign. 150 after 120 gives 25, 150 after 0 gives 100.
double reportChange(double current, double previous) {
  if (previous > 0) return (current - previous) / previous * 100;
  return current > 0 ? 100 : 0;
}

bool reportChangeRises(double change) { return change >= 0; }

QString reportChangeText(double change) {
  // Only the plus is added here, since a negative number brings its own minus. The sign follows
  // the unrounded change, so -0.04 prints "0.0%" and 0.04 prints "+0.0%".
  return (reportChangeRises(change) ? QStringLiteral("+") : QString()) + oneDecimal(change) + QLatin1Char('%');
}

bool reportComparisonShown(double previous, double revenue) { return previous > 0 || revenue > 0; }

QString reportVsPreviousText(double previous) {
  return QStringLiteral("vs ") + formatPkr(previous) + QStringLiteral(" previous");
}

double reportMargin(double grossProfit, double revenue) { return revenue > 0 ? grossProfit / revenue * 100 : 0; }

QString reportMarginText(double grossProfit, double revenue) {
  return oneDecimal(reportMargin(grossProfit, revenue)) + QLatin1Char('%');
}

QString reportKgText(double kg) {
  // The tolerance absorbs floating-point residue from summed weights, so 3.0000000000000004 prints
  // as "3 kg"; 2.96 is not whole and prints as "3.0 kg".
  const bool whole = std::fabs(kg - std::round(kg)) < 1e-9;
  const QString amount = whole ? QString::number(qint64(std::round(kg))) : oneDecimal(kg);
  return t().reports.kgSuffix({.amount = amount});
}

QString reportItemsText(qint64 units, double kg) {
  if (!(kg > 0)) return QString::number(units);
  if (units != 0) return QString::number(units) + QStringLiteral(" + ") + reportKgText(kg);
  return reportKgText(kg);
}

QString reportProductQuantityText(qint64 units, double kg) {
  return kg > 0 ? reportKgText(kg) : QString::number(units);
}

int reportShareWeight(double share) {
  if (!std::isfinite(share)) return 1;
  // Clamped while still a double, because converting an out-of-range double to int is undefined. A
  // share of 0.0002 rounds to 0 and is lifted to 1.
  return int(std::clamp(std::round(share * 1000), 1.0, 1000.0));
}

ReportBarWeights reportProductBarWeights(double revenue, double largest) {
  const double share = largest > 0 ? revenue / largest : 0;
  ReportBarWeights w;
  w.filled = reportShareWeight(share);
  // Taken from the share, not from 1000 - filled, so the two may sum to 1001: a share of 0 gives 1
  // and 1000.
  w.rest = int(std::clamp(std::round((1 - share) * 1000), 0.0, 1000.0));
  return w;
}

std::vector<PaymentPart> reportPaymentParts(double cash, double card, double udhari, double other, double total) {
  std::vector<PaymentPart> parts;
  if (!(total > 0)) return parts;
  const std::pair<PaymentPartKind, double> all[] = {{PaymentPartKind::cash, cash},
                                                    {PaymentPartKind::card, card},
                                                    {PaymentPartKind::udhari, udhari},
                                                    {PaymentPartKind::other, other}};
  for (const auto& [kind, amount] : all) {
    if (!(amount > 0)) continue;
    const double share = amount / total;
    // Each percent is rounded by itself, so the legend need not add up to 100: three equal parts
    // show 33 each.
    parts.push_back({kind, amount, reportShareWeight(share), int(std::round(share * 100))});
  }
  return parts;
}

bool reportExportEnabled(double revenue) { return revenue > 0; }

bool reportMissingCostShown(double uncosted) { return uncosted > 0.5; }

QString reportRangeDayText(const QDate& day, const QDate& today) {
  QString text = QString::number(day.day()) + QLatin1Char(' ') + monthAbbrev(day.month());
  if (day.year() != today.year()) text += QLatin1Char(' ') + QString::number(day.year());
  return text;
}

QString reportRangeText(const QDate& from, const QDate& to, const QDate& today) {
  return t().reports.rangeLabel({.from = reportRangeDayText(from, today), .to = reportRangeDayText(to, today)});
}

}  // namespace zanvo
