#pragma once
// The custom range sheet's rules: where it opens, its six presets, how picking one end moves
// the other, how many days a range has, and the days the date picker offers.
#include "core/periods/ReportPeriods.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

struct DaySpan {
  QDate from;
  QDate to;
  friend bool operator==(const DaySpan&, const DaySpan&) = default;
};

// The held range's days, or the last 30 days (today included) when none is held.
DaySpan initialRangeSheetSpan(const std::optional<DateRange>& held, const QDate& today);

struct RangePreset {
  QString label;
  DaySpan span;
};
// Last 7 days, last 30 days, this month, last month, last 3 months, this year: each ends
// today except last month, which ends on its own last day.
std::vector<RangePreset> reportRangePresets(const QDate& today);
// The preset whose days are the chosen ones, if any.
std::optional<int> matchingPreset(const std::vector<RangePreset>& presets, const DaySpan& chosen);

// A new first day pulls the last day along when it passes it; a new last day pushes the
// first day back when it comes before it. The first day is never after the last.
DaySpan withFrom(DaySpan span, const QDate& from);
DaySpan withTo(DaySpan span, const QDate& to);

// Days from the first to the last, both counted: one chosen day is 1.
int rangeDayCount(const DaySpan& span);

// The date picker offers 1 January five years back to today.
QDate rangePickerFirstDay(const QDate& today);

// The range to store: both days at local midnight.
DateRange toDateRange(const DaySpan& span);

}  // namespace zanvo
