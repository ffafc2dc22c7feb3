/*
 * Checks how a report period becomes calendar days and SQL conditions, and how the period before
 * it is found for comparison. The first tests look at dates and condition text; the PeriodSql
 * tests run the conditions against an in-memory SQLite database. Results depend on the local time
 * zone, both in Qt and in SQLite's 'localtime', so a TimeZoneGuard has to be in place before local
 * dates are built or queries run.
 */
#include "core/periods/ReportPeriods.h"

#include <gtest/gtest.h>
#include <sqlite3.h>


#include "support/TimeZoneGuard.h"

using namespace zanvo;

namespace {

QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }
// Both ends are midnights that open their day, yet the day of the second one counts as part of the
// range. Call it under the same zone guard as the code that reads the range, or the midnights may
// fall on other days.
DateRange days(QDate from, QDate to) { return {localMidnight(from), localMidnight(to)}; }

TEST(Ymd, ReadsTheValuesOwnFields) {
  test::TimeZoneGuard tz("Asia/Karachi");
  EXPECT_EQ(ymd(QDateTime(QDate(2025, 3, 5), QTime(23, 59), Qt::LocalTime)), "2025-03-05");
  // The year is padded to four digits. Text comparison, as in BETWEEN, then agrees with date
  // order.
  EXPECT_EQ(ymd(QDate(987, 1, 2)), "0987-01-02");
  // 21:00 UTC on the 4th is already the 5th in Karachi, but a UTC value keeps its own day.
  EXPECT_EQ(ymd(utc("2025-03-04T21:00:00Z")), "2025-03-04");
  // Karachi is five hours ahead, so the same instant reads 02:00 on the 5th once converted to
  // local time.
  EXPECT_EQ(ymd(utc("2025-03-04T21:00:00Z").toLocalTime()), "2025-03-05");
}

TEST(ReportPeriod, NamesInOrder) {
  EXPECT_EQ(reportPeriodName(ReportPeriod::today), "ReportPeriod.today");
  EXPECT_EQ(reportPeriodName(ReportPeriod::week), "ReportPeriod.week");
  EXPECT_EQ(reportPeriodName(ReportPeriod::month), "ReportPeriod.month");
  EXPECT_EQ(reportPeriodName(ReportPeriod::custom), "ReportPeriod.custom");
  // Pins the numeric value as well, so inserting or reordering periods fails here.
  EXPECT_EQ(int(ReportPeriod::custom), 3);
}

struct SpanCase {
  const char* zone;
  const char* now;
  ReportPeriod period;
  QDate first;
  QDate last;
};

// A week is today and the six days before it: 6 March gives 28 February to 6 March. A month runs
// from its first day to today, and custom without a range gives the same days as month.
TEST(ReportPeriodDays, LocalCalendarDays) {
  const SpanCase cases[] = {
      // 20:30 UTC on 5 March is 01:30 on 6 March in Karachi.
      {"Asia/Karachi", "2025-03-05T20:30:00Z", ReportPeriod::today, {2025, 3, 6}, {2025, 3, 6}},
      {"UTC", "2025-03-05T20:30:00Z", ReportPeriod::today, {2025, 3, 5}, {2025, 3, 5}},
      {"Asia/Karachi", "2025-03-05T20:30:00Z", ReportPeriod::week, {2025, 2, 28}, {2025, 3, 6}},
      // A Wednesday's week runs from the Thursday before.
      {"UTC", "2025-03-12T09:00:00Z", ReportPeriod::week, {2025, 3, 6}, {2025, 3, 12}},
      // 00:30 on 1 May in Karachi: the month holds that day alone.
      {"Asia/Karachi", "2025-04-30T19:30:00Z", ReportPeriod::month, {2025, 5, 1}, {2025, 5, 1}},
      {"UTC", "2025-04-30T19:30:00Z", ReportPeriod::month, {2025, 4, 1}, {2025, 4, 30}},
      {"UTC", "2025-04-30T19:30:00Z", ReportPeriod::custom, {2025, 4, 1}, {2025, 4, 30}},  // nothing held
  };
  for (const auto& c : cases) {
    // The guard is created per case, before the span is worked out, since the zone decides which
    // day "now" falls on.
    test::TimeZoneGuard tz(c.zone);
    const auto span = reportPeriodDays(c.period, utc(c.now), std::nullopt);
    EXPECT_EQ(span.first, c.first) << c.zone << " " << c.now;
    EXPECT_EQ(span.last, c.last) << c.zone << " " << c.now;
  }
  test::TimeZoneGuard tz("Asia/Karachi");
  // With a range held, the current time plays no part: the days come back as they were given.
  const auto custom = reportPeriodDays(ReportPeriod::custom, utc("2025-04-30T19:30:00Z"),
                                       days({2025, 3, 10}, {2025, 3, 16}));
  EXPECT_EQ(custom.first, QDate(2025, 3, 10));
  EXPECT_EQ(custom.last, QDate(2025, 3, 16));
}

TEST(PeriodFilters, CustomAndItsPrevious) {
  test::TimeZoneGuard tz("Asia/Karachi");
  const auto range = days({2025, 3, 10}, {2025, 3, 16});
  EXPECT_TRUE(reportFilter(ReportPeriod::custom, range).endsWith("BETWEEN '2025-03-10' AND '2025-03-16'"));
  // The previous period has the same length and ends the day before the range starts: 10 to 16
  // March is seven days, so it is 3 to 9 March.
  EXPECT_TRUE(prevPeriodFilter(ReportPeriod::custom, range).endsWith("BETWEEN '2025-03-03' AND '2025-03-09'"));
  const auto oneDay = days({2025, 3, 1}, {2025, 3, 1});
  EXPECT_TRUE(prevPeriodFilter(ReportPeriod::custom, oneDay).endsWith("BETWEEN '2025-02-28' AND '2025-02-28'"));
  // With no range there is nothing to compare with, so the condition matches no row, whereas the
  // report itself falls back to the month.
  EXPECT_EQ(prevPeriodFilter(ReportPeriod::custom, std::nullopt), "1 = 0");
  EXPECT_EQ(reportFilter(ReportPeriod::custom, std::nullopt), effFilter(ReportPeriod::month));
  // A held range is ignored unless the period is custom.
  EXPECT_EQ(reportFilter(ReportPeriod::today, range), effFilter(ReportPeriod::today));
  EXPECT_EQ(effFilter(ReportPeriod::today),
            "date(" + effectiveSaleDateSql() + ", 'localtime') = date('now', 'localtime')");
}

// A scratch database with just the columns the conditions read.
class PeriodSql : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    exec("CREATE TABLE sales (id TEXT PRIMARY KEY, sold_at TEXT, original_sale_id TEXT)");
    // The conditions look up a refunded sale here too, so the table must exist even when a test
    // leaves it empty.
    exec("CREATE TABLE archived_sales (id TEXT PRIMARY KEY, sold_at TEXT, original_sale_id TEXT)");
  }
  void TearDown() override { sqlite3_close(db_); }

  void exec(const QString& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // A fatal assertion leaves only this helper; the calling test carries on, already marked as
    // failed.
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n" << sql.toStdString();
  }

  // The condition has to refer to the sales table by the alias s. Sorting by id lets tests compare
  // whole lists.
  QStringList ids(const QString& condition) {
    const QString sql = "SELECT s.id FROM sales s WHERE 1 = 1 AND " + condition + " ORDER BY s.id";
    sqlite3_stmt* stmt = nullptr;
    QStringList out;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
      // ASSERT cannot be used in a function that returns a value. Without the recorded failure, an
      // empty list would satisfy the checks that an id is absent.
      ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql.toStdString();
      return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
      out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(stmt);
    return out;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(PeriodSql, RefundsAreDatedByTheSaleTheyRefund) {
  test::TimeZoneGuard tz("Asia/Karachi");
  exec("INSERT INTO sales VALUES ('a-sale', '2025-04-30T10:00:00.000Z', NULL)");
  exec("INSERT INTO sales VALUES ('b-refund', '2025-05-02T10:00:00.000Z', 'a-sale')");
  // Archived sales are never listed by ids(), which reads sales alone; this row just supplies the
  // date for the refund below.
  exec("INSERT INTO archived_sales VALUES ('c-old', '2025-03-12T10:00:00.000Z', NULL)");
  exec("INSERT INTO sales VALUES ('d-refund-of-archived', '2025-05-02T11:00:00.000Z', 'c-old')");
  // The refunded sale is in neither table, so the refund keeps its own date, 2 May.
  exec("INSERT INTO sales VALUES ('e-refund-unknown', '2025-05-02T12:00:00.000Z', 'gone')");
  const auto on = [&](QDate d) { return ids(reportFilter(ReportPeriod::custom, days(d, d))); };
  EXPECT_EQ(on({2025, 4, 30}), QStringList({"a-sale", "b-refund"}));
  EXPECT_EQ(on({2025, 3, 12}), QStringList({"d-refund-of-archived"}));
  EXPECT_EQ(on({2025, 5, 2}), QStringList({"e-refund-unknown"}));
}

TEST_F(PeriodSql, DaysAreLocalDaysOfTheDevice) {
  exec("INSERT INTO sales VALUES ('late', '2025-04-30T20:00:00.000Z', NULL)");  // 01:00 on 1 May in Karachi
  {
    // The stored row stays the same; the zone in force when the query runs decides its day.
    test::TimeZoneGuard tz("Asia/Karachi");
    EXPECT_EQ(ids(reportFilter(ReportPeriod::custom, days({2025, 5, 1}, {2025, 5, 1}))), QStringList({"late"}));
  }
  {
    test::TimeZoneGuard tz("UTC");
    EXPECT_EQ(ids(reportFilter(ReportPeriod::custom, days({2025, 4, 30}, {2025, 4, 30}))), QStringList({"late"}));
  }
}

TEST_F(PeriodSql, RelativePeriodsAndTheirPrevious) {
  test::TimeZoneGuard tz("Asia/Karachi");
  // Sales at local noon of days relative to the database's own clock.
  const auto at = [&](const char* id, const char* dayModifiers) {
    // Takes the local day, sets it to 12:00 and converts that back to UTC, as sold_at is stored:
    // noon in Karachi becomes 07:00Z. The second argument is pasted into the date() call, so it
    // must be empty or start with a comma. arg() replaces just %1 and %2, leaving the strftime
    // codes alone.
    exec(QStringLiteral("INSERT INTO sales VALUES ('%1', strftime('%Y-%m-%dT%H:%M:%fZ', "
                        "date('now', 'localtime'%2) || ' 12:00:00', 'utc'), NULL)")
             .arg(QString::fromLatin1(id), QString::fromLatin1(dayModifiers)));
  };
  at("d00", "");
  at("d01", ", '-1 day'");
  at("d06", ", '-6 days'");
  // d06 and d07 lie on either side of the week's start, d13 and d14 on either side of the previous
  // week's.
  at("d07", ", '-7 days'");
  at("d13", ", '-13 days'");
  at("d14", ", '-14 days'");
  at("m0", ", 'start of month'");
  at("m1", ", 'start of month', '-1 day'");
  at("m1first", ", 'start of month', '-1 month'");
  // The last day of the month before the previous one, just outside that period.
  at("m2", ", 'start of month', '-1 month', '-1 day'");

  const QStringList today = ids(effFilter(ReportPeriod::today));
  // These checks use contains because the rows can overlap: on the first of a month, m0 falls on
  // today and m1 on yesterday.
  EXPECT_TRUE(today.contains("d00"));
  EXPECT_FALSE(today.contains("d01"));
  const QStringList yesterday = ids(prevPeriodFilter(ReportPeriod::today, std::nullopt));
  EXPECT_TRUE(yesterday.contains("d01"));
  EXPECT_FALSE(yesterday.contains("d00"));

  const QStringList week = ids(effFilter(ReportPeriod::week));
  EXPECT_TRUE(week.contains("d00") && week.contains("d06"));
  EXPECT_FALSE(week.contains("d07"));
  const QStringList prevWeek = ids(prevPeriodFilter(ReportPeriod::week, std::nullopt));
  EXPECT_TRUE(prevWeek.contains("d07") && prevWeek.contains("d13"));
  EXPECT_FALSE(prevWeek.contains("d06") || prevWeek.contains("d14"));

  const QStringList month = ids(effFilter(ReportPeriod::month));
  EXPECT_TRUE(month.contains("m0") && month.contains("d00"));
  EXPECT_FALSE(month.contains("m1"));
  const QStringList prevMonth = ids(prevPeriodFilter(ReportPeriod::month, std::nullopt));
  // Both the first and last day are found, so the previous month is taken whole, not cut off at
  // today's day number.
  EXPECT_TRUE(prevMonth.contains("m1") && prevMonth.contains("m1first"));
  EXPECT_FALSE(prevMonth.contains("m0") || prevMonth.contains("m2"));
}

}  // namespace
