/*
 * Checks the day arithmetic behind choosing a report range: the span a sheet opens with, the
 * presets, moving one end, and the earliest day on offer. Today is passed in as a fixed date, so
 * the results don't depend on the clock. Presets are known by their position in the list, which
 * makes their order part of what is tested.
 */
#include "core/reports/ReportRangeRules.h"

#include "i18n/LocaleSettings.h"
#include "support/TimeZoneGuard.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

DaySpan span(QDate from, QDate to) { return {from, to}; }

TEST(ReportRangeSheet, OpensOnTheLastThirtyDaysWithThatPresetChosen) {
  LocaleSettings::instance().setLocale(AppLocale::en);
  const QDate today(2026, 5, 20);
  const DaySpan s = initialRangeSheetSpan(std::nullopt, today);
  // Both ends count: 21 to 30 April is 10 days and 1 to 20 May is 20, which makes 30.
  EXPECT_EQ(s, span(QDate(2026, 4, 21), today));
  EXPECT_EQ(rangeDayCount(s), 30);
  const auto presets = reportRangePresets(today);
  EXPECT_EQ(matchingPreset(presets, s), 1);
  EXPECT_EQ(presets[1].label, "Last 30 days");
}

TEST(ReportRangeSheet, OpensOnTheHeldRange) {
  // The guard must stand before toDateRange, whose result is compared with a local midnight.
  test::TimeZoneGuard zone("Asia/Karachi");
  const QDate today(2026, 5, 20);
  const DateRange held = toDateRange(span(QDate(2026, 5, 14), today));
  EXPECT_EQ(held.from, QDateTime(QDate(2026, 5, 14), QTime(0, 0), Qt::LocalTime));
  const DaySpan s = initialRangeSheetSpan(held, today);
  EXPECT_EQ(matchingPreset(reportRangePresets(today), s), 0);
  // One day more than the seven-day preset matches no preset at all.
  EXPECT_EQ(matchingPreset(reportRangePresets(today), span(QDate(2026, 5, 13), today)), std::nullopt);
}

struct PresetCase {
  QDate today;
  int preset;
  QDate from;
  QDate to;
};

class RangePresets : public ::testing::TestWithParam<PresetCase> {};

TEST_P(RangePresets, Days) {
  const PresetCase& c = GetParam();
  EXPECT_EQ(reportRangePresets(c.today).at(size_t(c.preset)).span, span(c.from, c.to));
}

// Preset 3 is the whole month before today's, and preset 4 starts on the first of the month two
// back, so 15 January 2026 reaches 1 November 2025.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangePresets,
    ::testing::Values(PresetCase{QDate(2026, 5, 20), 0, QDate(2026, 5, 14), QDate(2026, 5, 20)},
                      PresetCase{QDate(2026, 5, 20), 2, QDate(2026, 5, 1), QDate(2026, 5, 20)},
                      PresetCase{QDate(2024, 3, 1), 3, QDate(2024, 2, 1), QDate(2024, 2, 29)},   // leap February
                      PresetCase{QDate(2026, 1, 10), 3, QDate(2025, 12, 1), QDate(2025, 12, 31)},
                      PresetCase{QDate(2026, 1, 15), 4, QDate(2025, 11, 1), QDate(2026, 1, 15)},
                      PresetCase{QDate(2026, 2, 28), 4, QDate(2025, 12, 1), QDate(2026, 2, 28)},
                      PresetCase{QDate(2026, 5, 20), 5, QDate(2026, 1, 1), QDate(2026, 5, 20)}));

TEST(ReportRangeSheet, PickingOneEndMovesTheOtherOnlyWhenItCrosses) {
  const DaySpan s = span(QDate(2026, 5, 1), QDate(2026, 5, 10));
  // 15 May lies past the old end of 10 May, so the end is pulled along and one day remains.
  EXPECT_EQ(withFrom(s, QDate(2026, 5, 15)), span(QDate(2026, 5, 15), QDate(2026, 5, 15)));
  EXPECT_EQ(rangeDayCount(withFrom(s, QDate(2026, 5, 15))), 1);
  EXPECT_EQ(withFrom(s, QDate(2026, 4, 2)), span(QDate(2026, 4, 2), QDate(2026, 5, 10)));
  EXPECT_EQ(withTo(s, QDate(2026, 4, 20)), span(QDate(2026, 4, 20), QDate(2026, 4, 20)));
  EXPECT_EQ(withTo(s, QDate(2026, 5, 12)), span(QDate(2026, 5, 1), QDate(2026, 5, 12)));
}

TEST(ReportRangeSheet, PickerReachesFiveYearsBack) {
  // The year less five, from 1 January whatever the day: 2026 gives 2021.
  EXPECT_EQ(rangePickerFirstDay(QDate(2026, 5, 20)), QDate(2021, 1, 1));
  EXPECT_EQ(rangePickerFirstDay(QDate(2026, 1, 1)), QDate(2021, 1, 1));
}

}  // namespace
