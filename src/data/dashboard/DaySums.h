#pragma once
// The dashboard's figures of a span of days kept as one partial sum per local day, so a re-run
// after a sale recomputes the days the sale touched rather than the whole span. Which days
// moved comes from the store's day change log (data/shared/DayChangeLog.h).
#include "data/dashboard/DashboardRows.h"
#include "data/shared/DayChangeLog.h"
#include "platform/db/LocalStore.h"

#include <QDate>
#include <map>
#include <optional>

namespace zanvo {

class DaySumsCache {
public:
  // The figures of the local days `first` to `last` of `shopId` as `db` holds them. The days the
  // log marked and the days of the sales and lines written since the previous call (every day on the first
  // call, after a "*" mark, or when the log, the sales or the lines are behind what was seen or the schema
  // version moved: another or a rebuilt file) are computed again with the single-day statement,
  // the others come from the cache. Call it inside one read transaction, so the log
  // and the days are read from the same state; a write landing after it is seen next time.
  TodayMetrics metrics(SqlExecutor& db, const QString& shopId, const QDate& first, const QDate& last);

  // Days computed with the single-day statement so far.
  qint64 daysComputed() const { return computed_; }

private:
  // What one day adds, kept unrounded: units are rounded once, on the sums of the whole span.
  struct Day {
    double revenue = 0;
    qint64 count = 0;
    double pieces = 0;
    double grams = 0;
    double cost = 0;
    double uncosted = 0;
  };
  void dropMovedDays(SqlExecutor& db, const QString& shopId);

  DayChangeReader log_;
  std::map<QDate, Day> days_;
  qint64 computed_ = 0;
};

}  // namespace zanvo
