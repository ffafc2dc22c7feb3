#pragma once
// The report figures that are sums over days (summary, profit, revenue, the day trend) kept as
// one partial sum per local day, so a re-run after a change computes again only the days the
// store's day change log (data/shared/DayChangeLog.h) says moved; the dashboard keeps its own
// figures the same way (data/dashboard/DaySums.h). Days missing from the cache are computed
// together, a run of consecutive days by one statement grouped by day. An open-ended period
// (the week, the month) keeps the days up to today and reads the days after it afresh. One
// keeper serves all four figures of a period: a day's revenue read for the profit is not read
// again for the comparison or the trend.
#include "data/reports/ReportQueries.h"
#include "data/shared/DayChangeLog.h"

#include <map>

namespace zanvo {

class ReportDaySums {
public:
  // As computeReportSummary etc., with `today` the last day kept for an open end. Call each
  // inside one read transaction.
  ReportSummary summary(SqlExecutor& db, const QString& shopId, const ReportDays& days, const QDate& today);
  ReportProfit profit(SqlExecutor& db, const QString& shopId, const ReportDays& days, const QDate& today);
  double revenue(SqlExecutor& db, const QString& shopId, const std::optional<ReportDays>& days, const QDate& today);
  // Today's hours are read afresh (one day); other periods' buckets come from the day sums.
  std::vector<TrendBucket> trend(SqlExecutor& db, const QString& shopId, ReportPeriod period, const ReportDays& days,
                                 const QDateTime& now);

  // Days computed by a statement so far (each figure counts its own).
  qint64 daysComputed() const { return computed_; }

  // What one day adds to each figure, unrounded.
  struct Summary {
    double cash = 0, card = 0, udhari = 0, other = 0, total = 0;
  };
  struct Profit {
    double revenue = 0, grossRevenue = 0, cost = 0, uncosted = 0, units = 0, grams = 0;
    qint64 count = 0;
  };

private:
  void dropMoved(SqlExecutor& db, const QString& shopId);
  // Days first..last whose profit is kept take their revenue from it instead of a statement.
  void borrowRevenues(const QDate& first, const QDate& last);
  template <class Day>
  void fill(SqlExecutor& db, const QString& shopId, std::map<QDate, Day>& cache, const QDate& first, const QDate& last,
            const QString& sql, void (*add)(Day&, const Row&));
  // The kept days first..last summed after the moved ones are dropped and the missing filled,
  // plus the days from `tail` on, read afresh.
  template <class Day>
  Day keptSum(SqlExecutor& db, const QString& shopId, std::map<QDate, Day>& cache, const QDate& first, const QDate& last,
              const std::optional<QDate>& tail, const QString& sql, void (*add)(Day&, const Row&));

  DayChangeReader log_;
  std::map<QDate, Summary> summaries_;
  std::map<QDate, Profit> profits_;
  std::map<QDate, double> revenues_;
  qint64 computed_ = 0;
};

}  // namespace zanvo
