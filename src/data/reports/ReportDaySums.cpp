/*
 * Answers report figures from sums kept per local day and runs SQL only for the days it does not
 * hold. A period is split into days to keep and, when it has no end, a tail read afresh; days that
 * changed are dropped, gaps are filled, and the kept days are added up. Periods that are too long
 * or have invalid dates go to the whole-period functions instead. One change log serves all three
 * maps, so a changed day has to leave each of them at once. Revenue and trend share a map and can
 * take days from the profit's.
 */
#include "data/reports/ReportDaySums.h"

#include "data/reports/ReportStatements.h"
#include "data/shared/Store.h"

#include <algorithm>

namespace zanvo {

namespace {

using namespace rowread;

// Past this many days a period is summed by its one whole-period statement.
constexpr qint64 kMostKeptDays = 4000;

// The days kept (first..last, none when last is before first) and, for an open end, the first
// day read afresh each time.
struct Split {
  QDate first, last;
  std::optional<QDate> tail;
};
Split split(const ReportDays& days, const QDate& today) {
  if (days.last) return {days.first, *days.last, std::nullopt};
  // With a first day of 10 and today 15, days 10 to 15 are kept and the tail starts at 16. With a
  // first day of 20 nothing is kept and the tail starts at 20, so no day before the period is
  // read.
  return {days.first, today, std::max(days.first, today.addDays(1))};
}
// A last day before the first gives a negative distance and passes too; the loops then find no
// days and only the tail counts.
bool keepable(const Split& s) { return s.first.isValid() && s.last.isValid() && s.first.daysTo(s.last) <= kMostKeptDays; }

// Must divide amounts as computeReportSummary does, since long periods use that one. An udhari row
// of 500 with 300 on credit adds 300 to udhari, 200 to cash and 500 to the total.
void addSummary(ReportDaySums::Summary& day, const Row& r) {
  const QString method = r.text(QStringLiteral("method"));
  const double amount = r.real(QStringLiteral("amount"));
  if (method == QLatin1String("cash")) day.cash += amount;
  else if (method == QLatin1String("card")) day.card += amount;
  else if (method == QLatin1String("udhari")) {
    const double onCredit = r.real(QStringLiteral("on_credit"));
    day.udhari += onCredit;
    day.cash += amount - onCredit;
  } else day.other += amount;
  day.total += amount;
}

void addProfit(ReportDaySums::Profit& day, const Row& r) {
  day.revenue += r.real(QStringLiteral("revenue"));
  day.count += r.integer(QStringLiteral("cnt"));
  // A day of refunds or sales without lines has no line sums.
  day.grossRevenue += optReal(r, QStringLiteral("gross_revenue")).value_or(0);
  day.cost += optReal(r, QStringLiteral("cost")).value_or(0);
  day.uncosted += optReal(r, QStringLiteral("uncosted")).value_or(0);
  day.units += optReal(r, QStringLiteral("units")).value_or(0);
  day.grams += optReal(r, QStringLiteral("grams")).value_or(0);
}

void addRevenue(double& day, const Row& r) { day += r.real(QStringLiteral("rev")); }

void addTo(ReportDaySums::Summary& a, const ReportDaySums::Summary& b) {
  a.cash += b.cash;
  a.card += b.card;
  a.udhari += b.udhari;
  a.other += b.other;
  a.total += b.total;
}
void addTo(ReportDaySums::Profit& a, const ReportDaySums::Profit& b) {
  a.revenue += b.revenue;
  a.grossRevenue += b.grossRevenue;
  a.cost += b.cost;
  a.uncosted += b.uncosted;
  a.units += b.units;
  a.grams += b.grams;
  a.count += b.count;
}
void addTo(double& a, double b) { a += b; }

// The rows of a statement run over the days from `from` on, whatever day they name.
template <class Day>
Day tailOf(SqlExecutor& db, const QString& shopId, const QDate& from, const QString& sql, void (*add)(Day&, const Row&)) {
  // The tail is one total, so the day named in each row is not looked at.
  Day out{};
  for (const Row& r : db.getAll(sql, reportsql::reportArgs(shopId, ReportDays{from, std::nullopt}))) add(out, r);
  return out;
}

}  // namespace

void ReportDaySums::dropMoved(SqlExecutor& db, const QString& shopId) {
  const auto moved = log_.movedSince(db, shopId);
  // Without a list of moved days no kept day can be relied on, so all are computed again.
  if (!moved) {
    summaries_.clear();
    profits_.clear();
    revenues_.clear();
    return;
  }
  for (const QDate& d : *moved) {
    summaries_.erase(d);
    profits_.erase(d);
    revenues_.erase(d);
  }
}

template <class Day>
void ReportDaySums::fill(SqlExecutor& db, const QString& shopId, std::map<QDate, Day>& cache, const QDate& first,
                         const QDate& last, const QString& sql, void (*add)(Day&, const Row&)) {
  // Each turn finds one gap and fills it with one statement. For days 1 to 7 with 3 and 6 kept,
  // the runs are 1 to 2, 4 to 5 and 7 alone, and five days are added to the count.
  for (QDate d = first; d.isValid() && d <= last;) {
    if (cache.count(d)) {
      d = d.addDays(1);
      continue;
    }
    QDate end = d;
    while (end < last && !cache.count(end.addDays(1))) end = end.addDays(1);
    std::map<QDate, Day> run;
    // Every day of the run starts at zero, so a day without sales is kept as well and not asked
    // for again.
    for (QDate x = d; x <= end; x = x.addDays(1)) run[x] = Day{};
    bool stray = false;
    for (const Row& r : db.getAll(sql, reportsql::reportArgs(shopId, ReportDays{d, end}))) {
      // A row without a readable day gives an invalid date, which is not in the run and so counts
      // as stray.
      auto it = run.find(QDate::fromString(optText(r, QStringLiteral("d")).value_or(QString()), Qt::ISODate));
      if (it == run.end()) {
        stray = true;
        break;
      }
      add(it->second, r);
    }
    if (stray) {
      // SQLite's local date put a sale outside the days its time was picked for (its time zone
      // rules and the program's disagree): day by day, all of a day's rows as that day.
      for (auto& [x, day] : run) {
        // Rows read before the stray one were already added, so the day starts over from zero.
        day = Day{};
        for (const Row& r : db.getAll(sql, reportsql::reportArgs(shopId, ReportDays{x, x}))) add(day, r);
      }
    }
    computed_ += qint64(run.size());
    // Stored only once the whole run is summed: if a statement fails, no half-filled day stays
    // behind.
    cache.insert(run.begin(), run.end());
    d = end.addDays(1);
  }
}

template <class Day>
Day ReportDaySums::keptSum(SqlExecutor& db, const QString& shopId, std::map<QDate, Day>& cache, const QDate& first,
                           const QDate& last, const std::optional<QDate>& tail, const QString& sql,
                           void (*add)(Day&, const Row&)) {
  // Must come before the fill, which would otherwise take a changed day as present and leave its
  // old sum in place.
  dropMoved(db, shopId);
  fill(db, shopId, cache, first, last, sql, add);
  Day sum{};
  // The map may also hold days of other ranges, such as the comparison's earlier period, so only
  // first to last are added.
  for (auto it = cache.lower_bound(first); it != cache.end() && it->first <= last; ++it) addTo(sum, it->second);
  if (tail) addTo(sum, tailOf(db, shopId, *tail, sql, add));
  return sum;
}

ReportSummary ReportDaySums::summary(SqlExecutor& db, const QString& shopId, const ReportDays& days, const QDate& today) {
  const Split s = split(days, today);
  if (!keepable(s)) return computeReportSummary(db, shopId, days);
  const Summary sum = keptSum(db, shopId, summaries_, s.first, s.last, s.tail, reportsql::summaryByDay(), &addSummary);
  return ReportSummary{sum.total, sum.udhari, sum.cash, sum.card, sum.other};
}

ReportProfit ReportDaySums::profit(SqlExecutor& db, const QString& shopId, const ReportDays& days, const QDate& today) {
  const Split s = split(days, today);
  if (!keepable(s)) return computeReportProfit(db, shopId, days);
  const Profit sum = keptSum(db, shopId, profits_, s.first, s.last, s.tail, reportsql::profitByDay(), &addProfit);
  // Profit and average are worked out from the summed parts, because averages of days cannot be
  // added. One sale of 100 on one day and three worth 900 on the next give 1000 / 4 = 250, not the
  // 200 that averaging 100 and 300 would give.
  return reportProfitOf(sum.revenue, sum.grossRevenue, sum.cost, sum.uncosted, sum.units, sum.grams, sum.count);
}

void ReportDaySums::borrowRevenues(const QDate& first, const QDate& last) {
  // The profit's revenue of a day is the same sum over the same sales as the day trend's.
  for (auto it = profits_.lower_bound(first); it != profits_.end() && it->first <= last; ++it)
    revenues_.try_emplace(it->first, it->second.revenue);
}

double ReportDaySums::revenue(SqlExecutor& db, const QString& shopId, const std::optional<ReportDays>& days, const QDate& today) {
  // The comparison has no earlier period when a custom range is not set.
  if (!days) return 0;
  const Split s = split(*days, today);
  if (!keepable(s)) return computeReportRevenue(db, shopId, days);
  dropMoved(db, shopId);
  borrowRevenues(s.first, s.last);
  return keptSum(db, shopId, revenues_, s.first, s.last, s.tail, reportsql::dayTrend(), &addRevenue);
}

std::vector<TrendBucket> ReportDaySums::trend(SqlExecutor& db, const QString& shopId, ReportPeriod period, const ReportDays& days,
                                              const QDateTime& now) {
  const QDate today = now.toLocalTime().date();
  const Split s = split(days, today);
  // Today's chart is by hour, which day sums cannot give.
  if (period == ReportPeriod::today || !keepable(s)) return computeReportTrend(db, shopId, period, days, now);
  // This path calls fill directly and not through keptSum, so it has to drop the changed days
  // itself, and before borrowing, or an outdated profit day would be copied into the revenues.
  dropMoved(db, shopId);
  borrowRevenues(s.first, s.last);
  // Days after today have no bucket: nothing to read for them.
  fill(db, shopId, revenues_, s.first, s.last, reportsql::dayTrend(), &addRevenue);
  // The buckets end at the period's last day or at today, the same end the split used, so each
  // bucket's day has been filled by now.
  return reportDayBuckets(period, days, now, [&](const QDate& d) {
    const auto it = revenues_.find(d);
    return it == revenues_.end() ? 0.0 : it->second;
  });
}

}  // namespace zanvo
