#include "data/dashboard/DaySums.h"

#include "data/dashboard/DashboardQueries.h"
#include "data/store/DayChangeLog.h"
#include "data/store/Store.h"

namespace zanvo {

using namespace rowread;

void DaySumsCache::dropMovedDays(SqlExecutor& db, const QString& shopId) {
  const qint64 top = optInt(db.get(QStringLiteral("SELECT MAX(seq) AS n FROM day_changes")), QStringLiteral("n")).value_or(0);
  if (!seen_ || top < *seen_ || shopId != shop_) {
    days_.clear();
  } else if (top > *seen_) {
    // The seq index finds the few days marked since; the shop is checked on those rows.
    for (const Row& r : db.getAll(QStringLiteral("SELECT day FROM day_changes WHERE +shop_id = ? AND seq > ?"), {shopId, *seen_})) {
      const QString day = optText(r, QStringLiteral("day")).value_or(QString());
      if (day == kAllDays) {
        days_.clear();
        break;
      }
      days_.erase(QDate::fromString(day, Qt::ISODate));
    }
  }
  seen_ = top;
  shop_ = shopId;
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
