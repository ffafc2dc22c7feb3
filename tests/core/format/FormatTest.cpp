/*
 * Pins the exact text shown for money, dates and weighed amounts. Tables of input and expected
 * text drive the parameterised suites, while plain tests cover single rules such as non-finite
 * money or an invalid time. The date tests fix the time zone first, because the same UTC instant
 * can fall on a different clock hour and day. Expected texts are compared whole, so a change in
 * spacing, commas or unit letters fails here.
 */
#include "core/format/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/TimeZoneGuard.h"

using namespace zanvo;

namespace {

// The trailing Z in the ISO text makes Qt read it as UTC, so the instant does not depend on the
// zone of the machine running the tests.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

struct MoneyCase {
  double amount;
  const char* expected;
};

class FormatPkrTest : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(FormatPkrTest, RoundsHalvesAwayFromZeroAndGroupsInThrees) {
  EXPECT_EQ(formatPkr(GetParam().amount), QString::fromUtf8(GetParam().expected));
}

// Rounding comes before grouping: 999.5 becomes 1000 and so gains a comma. Halves move away from
// zero on both sides, 2.5 to 3 and -2.5 to -3. An amount that rounds to zero loses its minus sign,
// so -0.4 gives "Rs 0".
INSTANTIATE_TEST_SUITE_P(
    Amounts, FormatPkrTest,
    ::testing::Values(MoneyCase{0, "Rs 0"}, MoneyCase{0.5, "Rs 1"}, MoneyCase{-0.5, "Rs -1"},
                      MoneyCase{0.4, "Rs 0"}, MoneyCase{-0.4, "Rs 0"}, MoneyCase{2.5, "Rs 3"},
                      MoneyCase{-2.5, "Rs -3"}, MoneyCase{1234.49, "Rs 1,234"}, MoneyCase{999.5, "Rs 1,000"},
                      MoneyCase{100, "Rs 100"}, MoneyCase{1000, "Rs 1,000"}, MoneyCase{123456, "Rs 123,456"},
                      MoneyCase{1234567, "Rs 1,234,567"}, MoneyCase{-1250, "Rs -1,250"},
                      MoneyCase{-999999.6, "Rs -1,000,000"}, MoneyCase{12345678901.0, "Rs 12,345,678,901"}));

TEST(FormatPkrNoPrefix, SameNumberWithoutRs) {
  EXPECT_EQ(formatPkrNoPrefix(1000), "1,000");
  EXPECT_EQ(formatPkrNoPrefix(1234567), "1,234,567");
  EXPECT_EQ(formatPkrNoPrefix(-0.2), "0");
}

// NaN and infinity have no digits to round or group, so they are expected to read as a zero
// amount.
TEST(FormatPkr, NonFiniteShowsZeroInsteadOfGarbage) {
  EXPECT_EQ(formatPkr(std::numeric_limits<double>::quiet_NaN()), "Rs 0");
  EXPECT_EQ(formatPkr(std::numeric_limits<double>::infinity()), "Rs 0");
}

TEST(DateFormats, KarachiShowsLocalClockAndLocalDay) {
  // The guard must come before the first formatting call and live until the end of the test, since
  // the expected texts are in local time, five hours ahead of UTC.
  test::TimeZoneGuard tz("Asia/Karachi");
  const QDateTime sale = utc("2025-03-05T11:07:00Z");  // 16:07 in Karachi
  EXPECT_EQ(formatDateTime(sale), "5 Mar 2025, 4:07 PM");
  EXPECT_EQ(formatDayMonth(sale), "5 Mar");
  EXPECT_EQ(formatFullDate(sale), "5 Mar 2025");
  // 21:00 UTC on the 4th is 02:00 on the 5th locally: dated on its local day.
  const QDateTime night = utc("2025-03-04T21:00:00Z");
  EXPECT_EQ(formatFullDate(night), "5 Mar 2025");
  EXPECT_EQ(formatDateTime(night), "5 Mar 2025, 2:00 AM");
}

TEST(DateFormats, UtcDeviceShowsUtcClock) {
  test::TimeZoneGuard tz("UTC");
  EXPECT_EQ(formatDateTime(utc("2025-03-05T11:07:00Z")), "5 Mar 2025, 11:07 AM");
  // The same instant is dated 5 Mar in the Karachi test; here the local day is still the 4th.
  EXPECT_EQ(formatFullDate(utc("2025-03-04T21:00:00Z")), "4 Mar 2025");
}

// The twelve-hour clock has no hour 0: 00:05 is written 12:05 AM, and noon is 12:00 PM.
TEST(DateFormats, MidnightAndNoonOnTwelveHourClock) {
  test::TimeZoneGuard tz("UTC");
  EXPECT_EQ(formatDateTime(utc("2024-12-31T00:05:00Z")), "31 Dec 2024, 12:05 AM");
  EXPECT_EQ(formatDateTime(utc("2024-01-01T12:00:00Z")), "1 Jan 2024, 12:00 PM");
  EXPECT_EQ(formatDateTime(utc("2024-01-01T23:59:00Z")), "1 Jan 2024, 11:59 PM");
}

TEST(DateFormats, LocalValuesAreTakenAsTheyAre) {
  test::TimeZoneGuard tz("Asia/Karachi");
  // Local midnight in Karachi is 19:00 UTC on 8 Jul, so taking the day from the UTC value would
  // show the wrong date.
  const QDateTime picked(QDate(2025, 7, 9), QTime(0, 0), Qt::LocalTime);  // from a date picker
  EXPECT_EQ(formatFullDate(picked), "9 Jul 2025");
  EXPECT_EQ(formatDayMonth(picked), "9 Jul");
}

TEST(DateFormats, InvalidTimeGivesEmptyText) {
  const QDateTime bad = QDateTime::fromString("not a time", Qt::ISODate);
  EXPECT_EQ(formatDateTime(bad), "");
  EXPECT_EQ(formatDayMonth(bad), "");
  EXPECT_EQ(formatFullDate(bad), "");
}

struct WeighCase {
  qint64 amount;
  const char* unit;  // nullptr: no unit
  const char* expected;
};

class WeighedAmountTest : public ::testing::TestWithParam<WeighCase> {};

TEST_P(WeighedAmountTest, Formats) {
  const auto& c = GetParam();
  // A null pointer becomes a null QString, while the last row of the table passes an empty one.
  // Both are expected to be treated as kg.
  const QString unit = c.unit ? QString::fromLatin1(c.unit) : QString();
  EXPECT_EQ(formatWeighedAmount(c.amount, unit), QString::fromLatin1(c.expected));
}

// For kg and litre the amount counts thousandths. From 1000 up, in size and not in sign, it is
// divided and trailing zeros are dropped: 1250 gives 1.25, 2000 gives 2, and 1005 keeps all three
// decimals. Below that the small unit is used, so -500 stays "-500 g". Units such as gram, ml or
// piece are never divided.
INSTANTIATE_TEST_SUITE_P(
    Units, WeighedAmountTest,
    ::testing::Values(WeighCase{0, nullptr, "0 g"}, WeighCase{999, nullptr, "999 g"}, WeighCase{1000, nullptr, "1 kg"},
                      WeighCase{1500, "kg", "1.5 kg"}, WeighCase{1250, "kg", "1.25 kg"}, WeighCase{1005, "kg", "1.005 kg"},
                      WeighCase{2000, "kg", "2 kg"}, WeighCase{-500, "kg", "-500 g"}, WeighCase{-1500, "kg", "-1.5 kg"},
                      WeighCase{750, "litre", "750 ml"}, WeighCase{1000, "litre", "1 L"}, WeighCase{1500, "litre", "1.5 L"},
                      WeighCase{1000, "gram", "1000 g"}, WeighCase{1500, "ml", "1500 ml"}, WeighCase{3, "piece", "3 pc"},
                      WeighCase{2, "dozen", "2 dz"}, WeighCase{5, "box", "5 box"}, WeighCase{1000, "", "1 kg"}));

TEST(ShortUnit, KnownCodesAndPassThrough) {
  EXPECT_EQ(shortUnit("gram"), "g");
  EXPECT_EQ(shortUnit("kg"), "kg");
  EXPECT_EQ(shortUnit("ml"), "ml");
  EXPECT_EQ(shortUnit("litre"), "L");
  EXPECT_EQ(shortUnit("piece"), "pc");
  EXPECT_EQ(shortUnit("dozen"), "dz");
  EXPECT_EQ(shortUnit(QString()), "");
  // Codes are matched with their case, so "Litre" is unknown and comes back unchanged, as "box"
  // does.
  EXPECT_EQ(shortUnit("Litre"), "Litre");
  EXPECT_EQ(shortUnit("box"), "box");
}

}  // namespace
