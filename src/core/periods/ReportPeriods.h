#pragma once
// Report periods and day ranges. Days are always the device's local calendar days; sale
// times are stored as UTC text and turned into local dates by SQLite's
// date(x, 'localtime'). The SQL conditions here are plain text to append after "AND";
// they carry no parameters (day keys come only from ymd(), so they are digits and dashes),
// which keeps the caller's own parameter positions. The functions that need the current
// time take it as an argument.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/state/State.h"

namespace zanvo {

enum class ReportPeriod { today, week, month, custom };

// "ReportPeriod.today", "ReportPeriod.week", ...
QString reportPeriodName(ReportPeriod period);
// "Today", "Last 7 days", "This month", "Custom" in the current language.
QString reportPeriodLabel(ReportPeriod period);

// A custom report range: both days are local dates at local midnight, both included.
// It deliberately has no equality: storing a new range always counts as a change.
struct DateRange {
  QDateTime from;
  QDateTime to;
};

// (The dashboard's DayRange, two day keys with value equality, lives with the row models.)

// The day key of a value's own year, month and day (no time-zone conversion): the year
// padded to 4 digits, month and day to 2. ymd of 21:00 UTC on 4 March is "....-03-04"
// even where that moment is already 5 March locally.
QString ymd(const QDateTime& value);
QString ymd(const QDate& date);

// Local midnight at the start of a date.
QDateTime localMidnight(const QDate& date);

// The SQL expression of a sale's effective date: a refund is dated by the sale it refunds
// (looked up in live and archived sales), anything else by its own sold_at. The sales row
// must be aliased `s`.
QString effectiveSaleDateSql();

// Condition of a fixed period on the effective sale date; custom gets the month condition.
QString effFilter(ReportPeriod period);
// Condition of a period as every report query uses it; custom uses the held range, or the
// month when none is held.
QString reportFilter(ReportPeriod period, const std::optional<DateRange>& customRange);
// Condition of the period just before, of the same kind and length; custom without a
// range matches no row.
QString prevPeriodFilter(ReportPeriod period, const std::optional<DateRange>& customRange);

// The first and last local day of a period at the time `now`: today, the last 7 days,
// the month so far, or the custom range (the month so far while none is held).
struct LocalDaySpan {
  QDate first;
  QDate last;
};
LocalDaySpan reportPeriodDays(ReportPeriod period, const QDateTime& now,
                              const std::optional<DateRange>& customRange);

// The held custom report range: empty at start, kept for the whole run, never stored.
class CustomReportRangeNotifier : public state::Notifier<std::optional<DateRange>> {
public:
  CustomReportRangeNotifier() : Notifier(std::nullopt) {}
  void set(std::optional<DateRange> range) { setState(std::move(range)); }
};
extern const state::NotifierProvider<CustomReportRangeNotifier> customReportRangeProvider;

// reportFilter for a provider's builder: for custom it watches the held range, so the
// calling provider is rebuilt whenever that range changes.
QString reportFilter(state::Ref& ref, ReportPeriod period);

}  // namespace zanvo
