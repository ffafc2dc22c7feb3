/*
 * Computes the day spans behind the custom range sheet. Spans include both end days, which is why
 * "last n days" starts n - 1 days back and the day count adds 1. The caller passes today in, so
 * the presets and the opening span agree on the same day.
 */
#include "core/reports/ReportRangeRules.h"

#include "i18n/Strings.h"

namespace zanvo {

DaySpan initialRangeSheetSpan(const std::optional<DateRange>& held, const QDate& today) {
  if (held) return {held->from.date(), held->to.date()};
  return {today.addDays(-29), today};
}

std::vector<RangePreset> reportRangePresets(const QDate& today) {
  const auto& r = t().reports;
  const QDate monthStart(today.year(), today.month(), 1);
  // Stepping back from the 1st handles month lengths and leap years. In January it lands on 31
  // December, so the year below comes from this date, not from today.
  const QDate lastMonthEnd = monthStart.addDays(-1);
  const QDate lastMonthStart(lastMonthEnd.year(), lastMonthEnd.month(), 1);
  // This month and the two before it: on 15 March it starts on 1 January.
  const QDate threeMonthsStart = monthStart.addMonths(-2);
  return {
      {r.rangeLast7, {today.addDays(-6), today}},
      {r.rangeLast30, {today.addDays(-29), today}},
      {r.rangeThisMonth, {monthStart, today}},
      {r.rangeLastMonth, {lastMonthStart, lastMonthEnd}},
      {r.rangeLast3Months, {threeMonthsStart, today}},
      {r.rangeThisYear, {QDate(today.year(), 1, 1), today}},
  };
}

// The first match wins when presets coincide: on 15 January "this month" and "this year" are the
// same days, and index 2 is returned.
std::optional<int> matchingPreset(const std::vector<RangePreset>& presets, const DaySpan& chosen) {
  for (size_t i = 0; i < presets.size(); ++i)
    if (presets[i].span == chosen) return int(i);
  return std::nullopt;
}

DaySpan withFrom(DaySpan span, const QDate& from) {
  span.from = from;
  // Moving the first day to the 20th in a span ending on the 12th gives the 20th to the 20th.
  if (span.from > span.to) span.to = span.from;
  return span;
}

DaySpan withTo(DaySpan span, const QDate& to) {
  span.to = to;
  if (span.to < span.from) span.from = span.to;
  return span;
}

int rangeDayCount(const DaySpan& span) { return int(span.from.daysTo(span.to)) + 1; }

QDate rangePickerFirstDay(const QDate& today) { return QDate(today.year() - 5, 1, 1); }

// The end is the midnight that opens the last day, not the one that closes it.
DateRange toDateRange(const DaySpan& span) { return {localMidnight(span.from), localMidnight(span.to)}; }

}  // namespace zanvo
