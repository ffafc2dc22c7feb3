/*
 * Turns a report period into SQL text for the sales queries and into a span of calendar days for
 * code that works on dates. The conditions share one day expression, built from the effective sale
 * date, so a refund falls in the period of the sale it refunds. The custom range reaches the plain
 * functions as an argument; only the overload taking a Ref reads it from the provider below. SQL
 * conditions take the current time from SQLite, while reportPeriodDays uses the `now` it is given.
 */
#include "core/periods/ReportPeriods.h"

namespace zanvo {

namespace {

QString dayOf(const QString& dateExpr) { return QStringLiteral("date(%1, 'localtime')").arg(dateExpr); }

// Widens with zeros but never cuts, so a year above 9999 keeps its digits.
QString pad(int value, int width) {
  return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

}  // namespace

QString reportPeriodName(ReportPeriod period) {
  switch (period) {
    case ReportPeriod::today: return QStringLiteral("ReportPeriod.today");
    case ReportPeriod::week: return QStringLiteral("ReportPeriod.week");
    case ReportPeriod::month: return QStringLiteral("ReportPeriod.month");
    case ReportPeriod::custom: return QStringLiteral("ReportPeriod.custom");
  }
  return QString();
}

QString ymd(const QDate& date) {
  const int year = date.year();
  // The sign goes before the padding: year -44 becomes "-0044".
  const QString y = year < 0 ? QLatin1Char('-') + pad(-year, 4) : pad(year, 4);
  return y + QLatin1Char('-') + pad(date.month(), 2) + QLatin1Char('-') + pad(date.day(), 2);
}

QString ymd(const QDateTime& value) { return ymd(value.date()); }

QDateTime localMidnight(const QDate& date) { return QDateTime(date, QTime(0, 0), Qt::LocalTime); }

// The subquery is NULL when the row refunds nothing or its original is in neither table, and
// COALESCE then falls back to the row's own sold_at.
QString effectiveSaleDateSql() {
  return QStringLiteral(
      "COALESCE((SELECT o.sold_at FROM (SELECT * FROM sales UNION ALL SELECT * FROM archived_sales) o "
      "WHERE o.id = s.original_sale_id), s.sold_at)");
}

QString effFilter(ReportPeriod period) {
  const QString day = dayOf(effectiveSaleDateSql());
  switch (period) {
    case ReportPeriod::today:
      return day + QStringLiteral(" = date('now', 'localtime')");
    case ReportPeriod::week:
      return day + QStringLiteral(" >= date('now', '-6 days', 'localtime')");
    case ReportPeriod::month:
    case ReportPeriod::custom:
      // Convert to local time before moving to the start of the month.
      return day + QStringLiteral(" >= date('now', 'localtime', 'start of month')");
  }
  return QString();
}

QString reportFilter(ReportPeriod period, const std::optional<DateRange>& customRange) {
  if (period == ReportPeriod::custom && customRange) {
    // BETWEEN includes both ends. The comparison is between texts, and matches date order because
    // the keys are zero-padded.
    return dayOf(effectiveSaleDateSql()) + QStringLiteral(" BETWEEN '%1' AND '%2'")
                                               .arg(ymd(customRange->from), ymd(customRange->to));
  }
  return effFilter(period);
}

QString prevPeriodFilter(ReportPeriod period, const std::optional<DateRange>& customRange) {
  const QString day = dayOf(effectiveSaleDateSql());
  switch (period) {
    case ReportPeriod::today:
      return day + QStringLiteral(" = date('now', '-1 day', 'localtime')");
    case ReportPeriod::week:
      // Days -13 to -7 are seven days, ending just before the current week begins at -6.
      return day + QStringLiteral(" >= date('now', '-13 days', 'localtime') AND ") + day +
             QStringLiteral(" <= date('now', '-7 days', 'localtime')");
    case ReportPeriod::month:
      // The whole previous month, however far the current one has run: on 15 March, 1 February up
      // to but not including 1 March.
      return day + QStringLiteral(" >= date('now', 'localtime', 'start of month', '-1 month') AND ") + day +
             QStringLiteral(" < date('now', 'localtime', 'start of month')");
    case ReportPeriod::custom: {
      if (!customRange) return QStringLiteral("1 = 0");
      // The steps between the two days, one less than the days covered. For 10 to 12 March it is
      // 2, so `end` is 9 March and `start` 7 March, three days again.
      const qint64 days = customRange->from.msecsTo(customRange->to) / kDayMs;
      const QDateTime end = customRange->from.addMSecs(-kDayMs);
      const QDateTime start = end.addMSecs(-days * kDayMs);
      return day + QStringLiteral(" BETWEEN '%1' AND '%2'").arg(ymd(start), ymd(end));
    }
  }
  return QString();
}

LocalDaySpan reportPeriodDays(ReportPeriod period, const QDateTime& now,
                              const std::optional<DateRange>& customRange) {
  // Converted first, so a `now` given in UTC still lands on the local day.
  const QDate today = now.toLocalTime().date();
  const QDate firstOfMonth(today.year(), today.month(), 1);
  switch (period) {
    case ReportPeriod::today: return {today, today};
    case ReportPeriod::week: return {today.addDays(-6), today};
    case ReportPeriod::month: return {firstOfMonth, today};
    case ReportPeriod::custom:
      if (customRange) return {customRange->from.date(), customRange->to.date()};
      return {firstOfMonth, today};
  }
  return {today, today};
}

const state::NotifierProvider<CustomReportRangeNotifier> customReportRangeProvider{
    QStringLiteral("customReportRangeProvider"),
    [](state::Ref&) { return std::make_unique<CustomReportRangeNotifier>(); }, state::keepAlive};

QString reportFilter(state::Ref& ref, ReportPeriod period) {
  if (period != ReportPeriod::custom) return effFilter(period);
  // Watched only for custom, so providers built for a fixed period are not rebuilt when the range
  // changes.
  return reportFilter(period, ref.watch(customReportRangeProvider).state());
}

}  // namespace zanvo
