/*
 * Works out what the home dashboard shows from plain values alone. The functions keep no state
 * between calls, so the current day or time is passed in by the caller. A picked range goes from
 * nextRangePick through pickedRange to resolveDashRange, whose days dashRangeCaption puts into
 * words.
 */
#include "core/dashboard/DashboardRules.h"

#include "core/format/Format.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace zanvo {

QString dashPeriodName(DashPeriod period) {
  switch (period) {
    case DashPeriod::today: return QStringLiteral("DashPeriod.today");
    case DashPeriod::yesterday: return QStringLiteral("DashPeriod.yesterday");
    case DashPeriod::week: return QStringLiteral("DashPeriod.week");
    case DashPeriod::month: return QStringLiteral("DashPeriod.month");
    case DashPeriod::custom: return QStringLiteral("DashPeriod.custom");
  }
  return {};
}

DashDays resolveDashRange(DashPeriod period, const std::optional<DashCustomRange>& custom, const QDate& today) {
  switch (period) {
    case DashPeriod::today: return {today, today};
    case DashPeriod::yesterday: return {today.addDays(-1), today.addDays(-1)};
    // Six days back plus today makes seven, both ends counted: on 10 March this is 4 to 10 March.
    case DashPeriod::week: return {today.addDays(-6), today};
    case DashPeriod::month: return {QDate(today.year(), today.month(), 1), today};
    case DashPeriod::custom:
      if (custom && custom->start.isValid() && custom->end.isValid()) return {custom->start, custom->end};
      return {today, today};
  }
  return {today, today};
}

QString dashRangeCaption(const DashDays& days) {
  const QString from = formatDayMonth(QDateTime(days.from, QTime(0, 0), Qt::LocalTime));
  if (days.from == days.to) return from;
  return from + QStringLiteral(" - ") + formatDayMonth(QDateTime(days.to, QTime(0, 0), Qt::LocalTime));
}

bool showsMissingCostNotice(double uncosted) { return uncosted > 0.5; }

bool isDashboardLoading(const DashboardReadiness& r) {
  const bool synced = r.hasSynced.value_or(false);
  return !(synced && r.userRowReady && r.todayMetricsReady && r.topSellersReady && r.recentSalesReady);
}

// n cards and their gaps need 177n - 12 px, hence the added 12: 341 px gives 353 / 177 = 1 column,
// 342 px gives 354 / 177 = 2.
int metricsGridColumns(int width) { return std::clamp((width + 12) / 177, 1, 4); }

QString greetingName(const std::optional<QString>& fullName) {
  if (!fullName) return {};
  // Trimmed first, since a leading blank would otherwise end the name at once.
  const QString name = fullName->trimmed();
  const qsizetype blank = name.indexOf(QRegularExpression(QStringLiteral("\\s")));
  return blank < 0 ? name : name.left(blank);
}

QString kilogramsText(double grams) {
  const qint64 whole = qint64(std::llround(grams));
  // The comparison with grams keeps fractions out of the short form: 2000 gives "2", but 2000.4
  // goes on to the rounding below and gives "2.0".
  if (double(whole) == grams && whole % 1000 == 0) return QString::number(whole / 1000);
  return QString::number(std::round(grams / 100.0) / 10.0, 'f', 1);
}

RecentSaleKind recentSaleKind(bool isReturn, const QString& paymentMethod) {
  if (isReturn) return RecentSaleKind::refund;
  if (paymentMethod == QLatin1String("udhari")) return RecentSaleKind::udhari;
  return RecentSaleKind::sale;
}

RangePick nextRangePick(const RangePick& current, const QDate& clicked) {
  // Clicking the start day again is accepted and makes a one-day range.
  if (current.start.isValid() && !current.end.isValid() && clicked >= current.start) return {current.start, clicked};
  return {clicked, QDate()};
}

std::optional<DashCustomRange> pickedRange(const RangePick& pick) {
  if (!pick.start.isValid()) return std::nullopt;
  return DashCustomRange{pick.start, pick.end.isValid() ? pick.end : pick.start};
}

qint64 msUntilNextLocalMidnight(const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  // Built from the next calendar date rather than by adding 24 hours, so a day with a clock change
  // is measured at its real length.
  const QDateTime next(local.date().addDays(1), QTime(0, 0), Qt::LocalTime);
  return std::max<qint64>(1, local.msecsTo(next));
}

}  // namespace zanvo
