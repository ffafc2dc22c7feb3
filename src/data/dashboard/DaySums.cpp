#include "data/dashboard/DaySums.h"

#include "data/dashboard/DashboardQueries.h"
#include "data/store/DayChangeLog.h"
#include "data/store/Store.h"

#include <tuple>

namespace zanvo {

using namespace rowread;

void DaySumsCache::dropMovedDays(SqlExecutor& db, const QString& shopId) {
  auto number = [&](const QString& sql) { return optInt(db.get(sql), QStringLiteral("n")).value_or(0); };
  const qint64 schema = number(QStringLiteral("SELECT schema_version AS n FROM pragma_schema_version"));
  const qint64 top = number(QStringLiteral("SELECT MAX(seq) AS n FROM day_changes"));
  const qint64 saleTop = number(QStringLiteral("SELECT MAX(rowid) AS n FROM sales"));
  const qint64 lineTop = number(QStringLiteral("SELECT MAX(rowid) AS n FROM sale_items"));
  // Nothing seen yet, another shop, another file or a file rebuilt (its log restarted, its rowids
  // renumbered): every day again.
  bool all = !seen_ || shopId != shop_ || schema != schema_ || top < *seen_ || saleTop < salesSeen_ ||
             lineTop < linesSeen_;
  if (!all && top > *seen_) {
    // The seq key finds the few rows marked since; the shop is checked on those rows.
    for (const Row& r : db.getAll(QStringLiteral("SELECT day FROM day_changes WHERE seq > ? AND +shop_id IN (?, '*')"),
                                  {*seen_, shopId})) {
      const QString day = optText(r, QStringLiteral("day")).value_or(QString());
      if (day == kAllDays) {
        all = true;
        break;
      }
      days_.erase(QDate::fromString(day, Qt::ISODate));
    }
  }
  for (const auto& [sql, seenRow, topRow] : {std::tuple{newSaleDaysSql(), salesSeen_, saleTop},
                                              std::tuple{newLineDaysSql(), linesSeen_, lineTop}}) {
    if (all || topRow <= seenRow) continue;
    for (const Row& r : db.getAll(sql, {shopId, seenRow})) {
      const QString day = optText(r, QStringLiteral("day")).value_or(QString());
      if (day == kAllDays) {
        all = true;
        break;
      }
      days_.erase(QDate::fromString(day, Qt::ISODate));
    }
  }
  if (all) days_.clear();
  seen_ = top;
  salesSeen_ = saleTop;
  linesSeen_ = lineTop;
  schema_ = schema;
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
