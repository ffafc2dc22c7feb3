#pragma once
// The small decisions of the report cards: the change pill, the margin, the items text, the
// shares of the payment bar and the top-products bars, and how a range's days are written.
// Rounding is to the nearest whole number with halves away from zero.
#include <QDate>
#include <QString>
#include <vector>

namespace zanvo {

// Change against the previous period in percent: against `previous` when it is above 0,
// else 100 when there is any current revenue and 0 when there is none.
double reportChange(double current, double previous);
// "+12.5%" for a rise (or no change), "-3.0%" for a fall.
QString reportChangeText(double change);
bool reportChangeRises(double change);
// The comparison line shows once either period has revenue.
bool reportComparisonShown(double previous, double revenue);
// "vs Rs 1,200 previous" (the same wording in every language).
QString reportVsPreviousText(double previous);

// Gross profit against revenue in percent, 0 while revenue is not above 0.
double reportMargin(double grossProfit, double revenue);
// The margin with one decimal and "%": "25.0%".
QString reportMarginText(double grossProfit, double revenue);

// Kilograms with one decimal when they have a fraction, else whole, and the unit: "2.4 kg",
// "3 kg".
QString reportKgText(double kg);
// Items sold: the units, the kilograms, or both as "12 + 3.5 kg".
QString reportItemsText(qint64 units, double kg);
// The quantity of one top product: its kilograms when it has any, else its units.
QString reportProductQuantityText(qint64 units, double kg);

// A bar segment's weight: its share in thousandths, at least 1 and at most 1000, so a tiny
// part stays visible.
int reportShareWeight(double share);
// The filled and empty weights of a top product's bar against the list's largest revenue.
struct ReportBarWeights {
  int filled = 1;
  int rest = 0;
};
ReportBarWeights reportProductBarWeights(double revenue, double largest);

enum class PaymentPartKind { cash, card, udhari, other };
struct PaymentPart {
  PaymentPartKind kind;
  double amount = 0;
  int weight = 1;   // of the stacked bar
  int percent = 0;  // shown in the legend pill
};
// The parts above 0, in the order cash, card, udhari, other; none while the total is not
// above 0.
std::vector<PaymentPart> reportPaymentParts(double cash, double card, double udhari, double other, double total);

// The export needs something sold: revenue above 0.
bool reportExportEnabled(double revenue);
// The uncosted-sales notice shows above half a rupee.
bool reportMissingCostShown(double uncosted);

// A day of a range: "5 Mar" in the current year, "5 Mar 2025" otherwise.
QString reportRangeDayText(const QDate& day, const QDate& today);
// "5 Mar to 12 Mar" in the current language.
QString reportRangeText(const QDate& from, const QDate& to, const QDate& today);

}  // namespace zanvo
