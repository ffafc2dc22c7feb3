/*
 * Checks the CSV text that reportCsv builds from a filled ReportCsvInput, once as a whole against
 * a stored golden file and otherwise by looking for exact lines in it. The tests of that text
 * start from the same week() input, change a few fields and render it again. Period labels and
 * mail subjects are checked by calling their functions directly. The app locale is shared by the
 * whole process, so the fixture puts English back after each test, and it holds a time zone guard
 * because the inputs use local times.
 */
#include "core/reports/ReportCsv.h"

#include "i18n/LocaleSettings.h"
#include "support/TimeZoneGuard.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// An unreadable file gives a placeholder text instead of an error, so the comparison fails with
// the file's name in its output.
QString golden(const char* name) {
  QFile f(QStringLiteral(ZANVO_SOURCE_DIR "/tests/core/reports/golden/") + QLatin1String(name));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing golden file %1>").arg(QLatin1String(name));
  return QString::fromUtf8(f.readAll());
}

// A week with a discount that came out negative (lines 995, sales 1,000), a refund day, a
// name with a comma, a name a spreadsheet would run as a formula, and a weighed product.
ReportCsvInput week() {
  ReportCsvInput in;
  in.period = ReportPeriod::week;
  in.periodLabel = reportCsvPeriodLabel(ReportPeriod::week, std::nullopt);
  in.generated = QDateTime(QDate(2026, 5, 20), QTime(14, 3, 7, 45), Qt::LocalTime);
  in.grossRevenue = 995;
  in.revenue = 1000;
  in.cost = 600.6;
  in.uncosted = 50;
  // 1000 - 600.6 - 50 gives 349.40. It is worked out once here, so a test that changes revenue or
  // cost later must set grossProfit itself.
  in.grossProfit = in.revenue - in.cost - in.uncosted;
  in.saleCount = 4;
  in.units = 7;
  in.kg = 1.5;
  in.avgSale = 250;
  in.cash = 700;
  in.card = 200;
  in.udhari = 100;
  in.trend = {{"Thu", 0}, {"Fri", 120.5}, {"Sat", 0}, {"Sun", 0}, {"Mon", 0}, {"Tue", -20}, {"Wed", 899.5}};
  in.products = {{"Tea, large", QString("500 g"), 3, 0, 600}, {"=1+1", std::nullopt, 2, 0, 250},
                 {"Loose Sugar", std::nullopt, 0, 1.5, 150}};
  return in;
}

class ReportCsvTest : public ::testing::Test {
protected:
  void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
  test::TimeZoneGuard zone_{"Asia/Karachi"};
};

TEST_F(ReportCsvTest, WeekMatchesTheGoldenText) {
  const QString csv = reportCsv(week());
  EXPECT_EQ(csv.toStdString(), golden("report_week.csv").toStdString());
  EXPECT_FALSE(csv.contains(QLatin1Char('\r')));
  EXPECT_TRUE(csv.endsWith(QStringLiteral("150.00\n")));
}

TEST_F(ReportCsvTest, TodayListsEveryHourEvenWhenTwoSold) {
  ReportCsvInput in = week();
  in.period = ReportPeriod::today;
  in.trend.clear();
  for (int h = 0; h < 24; ++h)
    in.trend.push_back({QString::number(h).rightJustified(2, QLatin1Char('0')), h == 9 ? 300.0 : h == 14 ? 700.0 : 0.0});
  const QStringList lines = reportCsv(in).split(QLatin1Char('\n'));
  // The row of hour h stands at header + 1 + h, so hour 9 is at header + 10 and hour 23 at header
  // + 24.
  const qsizetype header = lines.indexOf(QStringLiteral("Hour,Revenue"));
  ASSERT_GE(header, 0);
  EXPECT_EQ(lines[header + 1], "00,0.00");
  EXPECT_EQ(lines[header + 10], "09,300.00");
  EXPECT_EQ(lines[header + 15], "14,700.00");
  EXPECT_EQ(lines[header + 24], "23,0.00");
  EXPECT_EQ(lines[header + 25], "");
}

TEST_F(ReportCsvTest, NetProfitIsGrossProfitLessTheExpenses) {
  ReportCsvInput in = week();
  // 349.40 less 400 is -50.60, while the gross profit line must stay as it was.
  in.expenses = 400;
  const QString csv = reportCsv(in);
  EXPECT_TRUE(csv.contains("\nExpenses,400.00\n"));
  EXPECT_TRUE(csv.contains("\nNet profit,-50.60\n"));
  EXPECT_TRUE(csv.contains("\nGross profit,349.40\n"));
}

TEST_F(ReportCsvTest, MarginIsZeroWithoutRevenueAndNoNegativeZero) {
  ReportCsvInput in = week();
  // Dividing -150 by -200 would print a margin of 75, so revenue below zero has to be caught
  // before the division.
  in.revenue = -200;
  in.grossRevenue = -200;
  in.grossProfit = -150;
  const QString csv = reportCsv(in);
  EXPECT_TRUE(csv.contains("\nMargin %,0.0\n"));
  EXPECT_TRUE(csv.contains("\nDiscount given,0.00\n"));
}

TEST_F(ReportCsvTest, UrduKeepsEnglishCaptionsAndTranslatesThePeriod) {
  LocaleSettings::instance().setLocale(AppLocale::ur);
  ReportCsvInput in = week();
  // The label is plain text made in the locale of the moment, so it has to be built again after
  // the switch to Urdu.
  in.periodLabel = reportCsvPeriodLabel(ReportPeriod::week, std::nullopt);
  const QString csv = reportCsv(in);
  EXPECT_NE(in.periodLabel, "Last 7 days");
  EXPECT_TRUE(csv.contains("\nPeriod," + in.periodLabel + "\n"));
  EXPECT_TRUE(csv.contains("\nGross revenue,995.00\n"));
  EXPECT_TRUE(csv.contains("\nRank,Product,Variant,Units,Kg,Revenue\n"));
}

TEST_F(ReportCsvTest, CustomRangeLabelAndSubjectUseDayKeys) {
  const DateRange january{localMidnight(QDate(2026, 1, 1)), localMidnight(QDate(2026, 1, 31))};
  const QString label = reportCsvPeriodLabel(ReportPeriod::custom, january);
  EXPECT_EQ(label, "2026-01-01 to 2026-01-31");
  EXPECT_EQ(reportCsvSubject(label), "Zanvo POS - 2026-01-01 to 2026-01-31 report");
  EXPECT_EQ(reportCsvPeriodLabel(ReportPeriod::custom, std::nullopt), "Custom");
  // A range passed with a period other than custom has no effect on the label.
  EXPECT_EQ(reportCsvSubject(reportCsvPeriodLabel(ReportPeriod::week, january)), "Zanvo POS - Last 7 days report");
}

}  // namespace
