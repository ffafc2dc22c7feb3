/*
 * Answers a span's figures by adding up per-day sums held in a map. A call first drops the days
 * the change log reports as moved, then those outside the span, and runs the single-day statement
 * for the gaps that remain. The drop has to come before the lookups, or a changed day would be
 * answered with its old sum.
 */
#include "data/dashboard/DaySums.h"

#include "data/dashboard/DashboardQueries.h"
#include "data/shared/Store.h"


namespace zanvo {

using namespace rowread;

void DaySumsCache::dropMovedDays(SqlExecutor& db, const QString& shopId) {
  const auto moved = log_.movedSince(db, shopId);
  // Without a list of moved days nothing cached can be relied on, so every day goes.
  if (!moved) {
    days_.clear();
    return;
  }
  for (const QDate& d : *moved) days_.erase(d);
}

TodayMetrics DaySumsCache::metrics(SqlExecutor& db, const QString& shopId, const QDate& first, const QDate& last) {
  dropMovedDays(db, shopId);
  std::erase_if(days_, [&](const auto& d) { return d.first < first || d.first > last; });
  Day total;
  for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1)) {
    auto it = days_.find(d);
    if (it == days_.end()) {
      const SqlStatement st = metricsForRangeSql(shopId, DayRange::of(d, d));
      const Rows rows = db.getAll(st.sql, st.args);
      Day day;
      // A day that returns no row is cached as zeros too, so it is not queried again while it
      // stays in the map.
      if (!rows.empty()) {
        const Row& r = rows.front();
        day.revenue = optReal(r, QStringLiteral("revenue")).value_or(0);
        day.count = optInt(r, QStringLiteral("count")).value_or(0);
        day.pieces = optReal(r, QStringLiteral("units")).value_or(0);
        day.grams = optReal(r, QStringLiteral("grams")).value_or(0);
        day.cost = optReal(r, QStringLiteral("cost")).value_or(0);
        day.uncosted = optReal(r, QStringLiteral("uncosted")).value_or(0);
      }
      ++computed_;
      it = days_.emplace(d, day).first;
    }
    const Day& day = it->second;
    total.revenue += day.revenue;
    total.count += day.count;
    // Two days of 600 g each make 1200 g, which rounds to 1 kg; rounding each day first would give
    // 2.
    total.pieces += day.pieces;
    total.grams += day.grams;
    total.cost += day.cost;
    total.uncosted += day.uncosted;
  }
  TodayMetrics m;
  m.revenue = total.revenue;
  m.count = total.count;
  // As the whole span's row is read: the sums truncated toward zero, then the kilograms rounded.
  m.units = unitsWithKilograms(qint64(total.pieces), qint64(total.grams));
  m.cost = total.cost;
  m.uncosted = total.uncosted;
  return m;
}

}  // namespace zanvo
