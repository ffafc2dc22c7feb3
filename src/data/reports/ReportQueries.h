#pragma once
// The figures of the reports screen, one live provider family per figure, keyed by the report
// period. Each member reads the live sales together with the archived older ones (a sale held
// in both counts once, as its live copy), dates a refund by the sale it refunds, and computes
// again after each committed change to the tables it names. The queries run on the store's
// read-only worker connection, all queries of one result in one read transaction, and the
// results are applied on the UI thread in the order they were asked for. Without a current
// shop every member gives its empty value and runs nothing. Members are kept for the run.
#include "core/periods/ReportPeriods.h"
#include "platform/db/Row.h"
#include "platform/state/State.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zanvo {

class SqlExecutor;

// Sales of the period by payment method. Refunds count negative (by their own method);
// total is always the sum of the four parts. Of an udhari sale only what went on the account
// is udhari, what was paid at the counter is cash; of its refund, the ledger credit written is
// udhari and the rest (given back in cash) cash.
struct ReportSummary {
  double total = 0;
  double udhari = 0;
  double cash = 0;  // a sale without a payment method counts as cash
  double card = 0;
  double other = 0;
  bool operator==(const ReportSummary&) const = default;
};

struct ReportProfit {
  double revenue = 0;       // signed sale totals (after the sale-level discount)
  double grossRevenue = 0;  // signed line totals (before it)
  double cost = 0;          // signed cost of the lines that have a cost price
  double grossProfit = 0;   // revenue - cost - uncosted
  double uncosted = 0;      // signed line totals of the lines without a cost price
  qint64 units = 0;         // signed pieces
  double kg = 0;            // signed grams / 1000
  qint64 saleCount = 0;     // sales that are not refunds (NULL is_return is not counted)
  double avgSale = 0;       // revenue / saleCount, 0 without sales
  bool operator==(const ReportProfit&) const = default;
};

struct ReportComparison {
  double current = 0;   // revenue of the period
  double previous = 0;  // revenue of the period before, of the same kind and length
  bool operator==(const ReportComparison&) const = default;
};

struct TrendBucket {
  QString label;  // "00".."23" for today, "Mon".."Sun" for the week, else the day of the month
  double revenue = 0;
  bool operator==(const TrendBucket&) const = default;
};

struct ReportTopProduct {
  QString name;  // "Unknown" when the line kept no name
  std::optional<QString> variantLabel;
  qint64 units = 0;
  double kg = 0;
  double revenue = 0;
  bool operator==(const ReportTopProduct&) const = default;
};

struct DealSalesStat {
  QString name;  // "Deal" when the row kept no name
  qint64 units = 0;
  double revenue = 0;
  bool operator==(const DealSalesStat&) const = default;
};

// The name of the second read connection the long lists (top products, top deals) run on, so a
// year of them never holds back the figures that sum days.
inline const QString kReportListsLane = QStringLiteral("reportLists");
// The profit's own read connection: the longest of the figures that sum days, run beside them
// rather than before them.
inline const QString kReportProfitLane = QStringLiteral("reportProfit");

extern const state::Family<ReportPeriod, state::StreamProvider<ReportSummary>> reportSummaryProvider;
extern const state::Family<ReportPeriod, state::StreamProvider<ReportProfit>> reportProfitProvider;
extern const state::Family<ReportPeriod, state::StreamProvider<ReportComparison>> reportComparisonProvider;
// Exactly 24 hour buckets for today, 7 weekday buckets for the week, one per calendar day
// otherwise; rows outside the buckets are ignored.
extern const state::Family<ReportPeriod, state::StreamProvider<std::vector<TrendBucket>>> reportTrendProvider;
// At most 10, by revenue; only products whose net revenue is above 0.
extern const state::Family<ReportPeriod, state::StreamProvider<std::vector<ReportTopProduct>>> reportTopProductsProvider;
// At most 10, by units; deals whose names differ only in case are one row.
extern const state::Family<ReportPeriod, state::StreamProvider<std::vector<DealSalesStat>>> reportTopDealsProvider;

// ----- the computations, also used by the tests and the benchmarks -----

// The days a report query covers, as it is asked at one moment: the local days of the
// period (an open end for the week and the month, which count rows dated after today too).
struct ReportDays {
  QDate first;
  std::optional<QDate> last;  // none: no upper bound
};
// The period's days at `now` (local), with the held custom range.
ReportDays reportDays(ReportPeriod period, const QDateTime& now, const std::optional<DateRange>& customRange);
// The period before: same kind and length; none for custom without a range (matches nothing).
std::optional<ReportDays> previousReportDays(ReportPeriod period, const QDateTime& now,
                                             const std::optional<DateRange>& customRange);

ReportSummary computeReportSummary(SqlExecutor& db, const QString& shopId, const ReportDays& days);
ReportProfit computeReportProfit(SqlExecutor& db, const QString& shopId, const ReportDays& days);
// Signed revenue of the days (0 for none).
double computeReportRevenue(SqlExecutor& db, const QString& shopId, const std::optional<ReportDays>& days);
// `now` fixes today's hours and the week's weekdays; `period` picks the bucket kind.
std::vector<TrendBucket> computeReportTrend(SqlExecutor& db, const QString& shopId, ReportPeriod period,
                                            const ReportDays& days, const QDateTime& now);
// The profit figures from the signed sums of the period's sales and lines.
ReportProfit reportProfitOf(double revenue, double grossRevenue, double cost, double uncosted, double units, double grams,
                            qint64 saleCount);
// The trend's calendar-day buckets of a period other than today, each with `revenueOf` its day.
std::vector<TrendBucket> reportDayBuckets(ReportPeriod period, const ReportDays& days, const QDateTime& now,
                                          const std::function<double(const QDate&)>& revenueOf);
std::vector<ReportTopProduct> computeReportTopProducts(SqlExecutor& db, const QString& shopId, const ReportDays& days);
std::vector<DealSalesStat> computeReportTopDeals(SqlExecutor& db, const QString& shopId, const ReportDays& days);

}  // namespace zanvo
