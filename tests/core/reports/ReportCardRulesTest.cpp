/*
 * Checks the rules that turn raw report figures into the texts, bar weights and on/off decisions
 * of the report cards. The functions take plain numbers and dates, so each case is a direct call
 * with its expected result; the change pill alone goes in two steps, from a percentage to its text
 * and direction. Many cases sit on the edges: zero or negative revenue, refunds that outweigh
 * sales, and shares too small to draw. Tests with translated words or month names first set the
 * shared locale to English.
 */
#include "core/reports/ReportCardRules.h"

#include "i18n/LocaleSettings.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

struct ChangeCase {
  double current;
  double previous;
  const char* text;
  bool rises;
};

class ReportChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ReportChangeTest, PillText) {
  const ChangeCase& c = GetParam();
  const double change = reportChange(c.current, c.previous);
  EXPECT_EQ(reportChangeText(change), c.text);
  EXPECT_EQ(reportChangeRises(change), c.rises);
}

// The change is measured against the previous figure: (1125 - 1000) / 1000 gives +12.5%. With a
// previous figure of 0 there is nothing to divide by, so a positive current figure counts as +100%
// and zero or a negative one as no change. No change counts as rising.
INSTANTIATE_TEST_SUITE_P(Cases, ReportChangeTest,
                         ::testing::Values(ChangeCase{1125, 1000, "+12.5%", true}, ChangeCase{970, 1000, "-3.0%", false},
                                           ChangeCase{500, 0, "+100.0%", true}, ChangeCase{0, 500, "-100.0%", false},
                                           ChangeCase{0, 0, "+0.0%", true}, ChangeCase{1000, 1000, "+0.0%", true},
                                           ChangeCase{-200, 0, "+0.0%", true}, ChangeCase{-200, 100, "-300.0%", false}));

TEST(ReportCards, ComparisonLineNeedsRevenueInEitherPeriod) {
  EXPECT_FALSE(reportComparisonShown(0, 0));
  EXPECT_FALSE(reportComparisonShown(0, -50));
  EXPECT_TRUE(reportComparisonShown(10, 0));
  EXPECT_TRUE(reportComparisonShown(0, 10));
  EXPECT_EQ(reportVsPreviousText(1200), "vs Rs 1,200 previous");
}

TEST(ReportCards, MarginUsesGrossProfitAndNeedsRevenue) {
  EXPECT_EQ(reportMarginText(250, 1000), "25.0%");
  EXPECT_EQ(reportMarginText(1, 3), "33.3%");
  // A loss gives a negative margin, but revenue of zero or below gives 0.0% whatever the profit.
  EXPECT_EQ(reportMarginText(-100, 1000), "-10.0%");
  EXPECT_EQ(reportMarginText(100, 0), "0.0%");
  EXPECT_EQ(reportMarginText(100, -500), "0.0%");
}

TEST(ReportCards, ItemsAndQuantities) {
  LocaleSettings::instance().setLocale(AppLocale::en);
  EXPECT_EQ(reportItemsText(12, 3.5), "12 + 3.5 kg");
  EXPECT_EQ(reportItemsText(12, 2.4), "12 + 2.4 kg");
  EXPECT_EQ(reportItemsText(0, 4), "4 kg");
  EXPECT_EQ(reportItemsText(12, 0), "12");
  EXPECT_EQ(reportItemsText(-3, 0), "-3");
  EXPECT_EQ(reportItemsText(5, -1.5), "5");  // refunds of weight only: nothing weighed sold
  // Unlike the items text, a product sold by weight shows the weight in place of the count, not
  // beside it.
  EXPECT_EQ(reportProductQuantityText(7, 2.4), "2.4 kg");
  EXPECT_EQ(reportProductQuantityText(7, 3), "3 kg");
  EXPECT_EQ(reportProductQuantityText(7, 0), "7");
}

TEST(ReportCards, TinySharesKeepAVisibleSegment) {
  EXPECT_EQ(reportShareWeight(0.00001), 1);
  EXPECT_EQ(reportShareWeight(0.5), 500);
  EXPECT_EQ(reportShareWeight(1.2), 1000);
  // Weights are thousandths, and 0.4 of 1000 is only 0.4 of one, so the filled part is raised to
  // 1. The rest stays 1000, so the two need not add up to 1000.
  const ReportBarWeights tiny = reportProductBarWeights(0.4, 1000);
  EXPECT_EQ(tiny.filled, 1);
  EXPECT_EQ(tiny.rest, 1000);
  const ReportBarWeights top = reportProductBarWeights(1000, 1000);
  EXPECT_EQ(top.filled, 1000);
  EXPECT_EQ(top.rest, 0);
  const ReportBarWeights none = reportProductBarWeights(5, 0);
  EXPECT_EQ(none.filled, 1);
  EXPECT_EQ(none.rest, 1000);
}

TEST(ReportCards, PaymentPartsInOrderAboveZero) {
  auto parts = reportPaymentParts(500, 0, 0, 0, 500);
  // ASSERT stops the test here, because indexing a shorter list below would read past its end.
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].kind, PaymentPartKind::cash);
  EXPECT_EQ(parts[0].weight, 1000);
  EXPECT_EQ(parts[0].percent, 100);

  parts = reportPaymentParts(99999, 1, 0, -20, 99980);
  ASSERT_EQ(parts.size(), 2u);  // a negative part (refunds by that method) is left out
  EXPECT_EQ(parts[1].kind, PaymentPartKind::card);
  // 1 of 99,980 is about 0.01 thousandths: the weight is raised to 1 so the segment shows, while
  // the percentage still rounds to 0.
  EXPECT_EQ(parts[1].weight, 1);
  EXPECT_EQ(parts[1].percent, 0);

  parts = reportPaymentParts(100, 300, 500, 100, 1000);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[2].kind, PaymentPartKind::udhari);
  EXPECT_EQ(parts[2].percent, 50);
  EXPECT_EQ(parts[3].kind, PaymentPartKind::other);

  // Without a positive total no shares can be formed, so even 100 in cash gives no parts.
  EXPECT_TRUE(reportPaymentParts(100, 0, 0, 0, 0).empty());
  EXPECT_TRUE(reportPaymentParts(100, 0, 0, 0, -100).empty());
}

TEST(ReportCards, ExportAndNoticeThresholds) {
  EXPECT_FALSE(reportExportEnabled(0));
  EXPECT_FALSE(reportExportEnabled(-200));
  EXPECT_TRUE(reportExportEnabled(0.01));
  // The limit itself does not trigger the notice; the value must be above 0.5.
  EXPECT_FALSE(reportMissingCostShown(0.5));
  EXPECT_TRUE(reportMissingCostShown(0.51));
}

TEST(ReportCards, RangeDaysShowTheYearOnlyOutsideThisOne) {
  LocaleSettings::instance().setLocale(AppLocale::en);
  const QDate today(2026, 5, 20);
  EXPECT_EQ(reportRangeDayText(QDate(2026, 3, 5), today), "5 Mar");
  EXPECT_EQ(reportRangeDayText(QDate(2025, 12, 28), today), "28 Dec 2025");
  // Each end is judged on its own against today's year, so only the 2025 end carries its year.
  EXPECT_EQ(reportRangeText(QDate(2025, 12, 28), QDate(2026, 1, 3), today), "28 Dec 2025 to 3 Jan");
}

}  // namespace
