#pragma once
// The home dashboard's decisions, free of widgets and of the database: which days a period
// covers, the profit figure, when the screen still shows placeholders, how many metric cards
// share a row, and the small texts its panels derive.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace zanvo {

enum class DashPeriod { today, yesterday, week, month, custom };

// "DashPeriod.today", "DashPeriod.yesterday", ...
QString dashPeriodName(DashPeriod period);

// A picked span of local calendar days, both included.
struct DashCustomRange {
  QDate start;
  QDate end;
  bool operator==(const DashCustomRange&) const = default;
};

struct DashDays {
  QDate from;
  QDate to;
  bool operator==(const DashDays&) const = default;
};

// The first and last local day of a period when today is `today`: yesterday is one day,
// "7 days" is today and the six before it, "This month" runs from the 1st to today, and a
// custom period without a held range is today.
DashDays resolveDashRange(DashPeriod period, const std::optional<DashCustomRange>& custom, const QDate& today);

// "5 Mar" for one day, else "5 Mar - 12 Mar".
QString dashRangeCaption(const DashDays& days);

// The profit figures of one period, in rupees.
struct ProfitSnapshot {
  double revenue = 0;
  double cost = 0;
  double expenses = 0;
  bool hasExpenses = false;  // the shop has recorded any expense (of any date)
  double uncosted = 0;       // sales of lines without a cost price: neither cost nor profit

  double netProfit() const { return revenue - cost - uncosted - expenses; }
  // Net of the period's expenses once the shop records expenses, else gross profit.
  double displayProfit() const { return hasExpenses ? netProfit() : revenue - cost - uncosted; }
  bool operator==(const ProfitSnapshot&) const = default;
};

// The notice about sales without a cost price shows above half a rupee.
bool showsMissingCostNotice(double uncosted);

// What the loading test looks at. Each provider counts as ready once it holds a value (or
// kept one from an earlier load) or has failed.
struct DashboardReadiness {
  std::optional<bool> hasSynced;  // the sync status's first-sync flag; none while unknown
  bool userRowReady = false;
  bool todayMetricsReady = false;
  bool topSellersReady = false;
  bool recentSalesReady = false;
};
// Placeholders until the device has finished a first sync and the four providers are ready.
bool isDashboardLoading(const DashboardReadiness& r);

// Columns of the metric cards for the width the grid has: one per 177 px (cards 165 px
// and 12 px apart), from 1 to 4.
int metricsGridColumns(int width);

// The first word of the user's full name; none (or blank) gives an empty text, and the
// caller shows its word for "there".
QString greetingName(const std::optional<QString>& fullName);

// Kilograms left of a weighed product: whole kilograms without decimals ("2"), anything
// else rounded to one decimal ("1.5", "0.3").
QString kilogramsText(double grams);

// A running-out entry is out of stock at 0 or below.
inline bool isOutOfStock(double remaining) { return remaining <= 0; }

// How a recent sale row reads: a refund first, then an udhari sale, else a plain sale.
enum class RecentSaleKind { sale, udhari, refund };
RecentSaleKind recentSaleKind(bool isReturn, const QString& paymentMethod);

// The range picker's state: a first click sets the start, a second on or after it the end; a
// click before the start, or after a finished range, starts again from that day.
struct RangePick {
  QDate start;
  QDate end;  // invalid while the last day is still to be picked
  bool operator==(const RangePick&) const = default;
};
RangePick nextRangePick(const RangePick& current, const QDate& clicked);
// The range a confirmed pick gives: one day while only the start is set; none without a start.
std::optional<DashCustomRange> pickedRange(const RangePick& pick);

// Milliseconds from `now` to the next local midnight (at least 1), when "today" moves on.
qint64 msUntilNextLocalMidnight(const QDateTime& now);

// Width at and above which the dashboard puts its two lists side by side and offers the
// floating new-sale button instead of the card.
inline constexpr int kDashboardWideWidth = 840;

}  // namespace zanvo
