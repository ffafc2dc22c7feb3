/*
 * Checks the numbers a revenue bar chart is drawn from, without drawing anything.
 * trendChartGeometry turns values, a period and an area into bars, a floor and a zero line;
 * trendHoverIndex turns a pointer position into a bucket; trendReadout turns that bucket, or none,
 * into the text to show. The sizes are chosen so that the expected pixels can be worked out by
 * hand.
 */
#include "core/reports/TrendChartGeometry.h"

#include "i18n/LocaleSettings.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// Collects the indices of the bars that carry a label, in order, so a case can state them as a
// plain list.
std::vector<int> labelled(const TrendChartGeometry& g) {
  std::vector<int> out;
  for (size_t i = 0; i < g.bars.size(); ++i)
    if (g.bars[i].labelled) out.push_back(int(i));
  return out;
}

struct StepCase {
  ReportPeriod period;
  int count;
  std::vector<int> labels;
};

class TrendLabels : public ::testing::TestWithParam<StepCase> {};

TEST_P(TrendLabels, EveryStepAndTheLast) {
  const StepCase& c = GetParam();
  // The values are all equal because these cases vary only the period and the number of buckets.
  const auto g = trendChartGeometry(std::vector<double>(size_t(c.count), 10.0), c.period, 600, 140);
  EXPECT_EQ(labelled(g), c.labels);
}

// The step grows with the count, and the last bucket is labelled even off the step: 24 hours go by
// 3 up to 21 and then add 23, and 60 days go by 7 up to 56 and then add 59.
INSTANTIATE_TEST_SUITE_P(Periods, TrendLabels,
                         ::testing::Values(StepCase{ReportPeriod::today, 24, {0, 3, 6, 9, 12, 15, 18, 21, 23}},
                                           StepCase{ReportPeriod::week, 7, {0, 1, 2, 3, 4, 5, 6}},
                                           StepCase{ReportPeriod::month, 1, {0}},
                                           StepCase{ReportPeriod::month, 15, {0, 2, 4, 6, 8, 10, 12, 14}},
                                           StepCase{ReportPeriod::month, 31, {0, 5, 10, 15, 20, 25, 30}},
                                           StepCase{ReportPeriod::custom, 7, {0, 1, 2, 3, 4, 5, 6}},
                                           StepCase{ReportPeriod::custom, 8, {0, 2, 4, 6, 7}},
                                           StepCase{ReportPeriod::custom, 30, {0, 5, 10, 15, 20, 25, 29}},
                                           StepCase{ReportPeriod::custom, 60, {0, 7, 14, 21, 28, 35, 42, 49, 56, 59}}));

TEST(TrendChartGeometry, BarsSitOnTheFloorWithTheTopFourPixelsFree) {
  const auto g = trendChartGeometry({0, 50, 100}, ReportPeriod::week, 300, 140);
  // The floor leaves 18 of the 140 pixels below it. With 4 free at the top, 118 remain for the
  // peak of 100, so a value of 50 stands 59 high.
  EXPECT_DOUBLE_EQ(g.floorY, 122);
  EXPECT_DOUBLE_EQ(g.zeroY, 122);
  EXPECT_DOUBLE_EQ(g.slot, 100);
  EXPECT_DOUBLE_EQ(g.barWidth, 24);  // 60 of 100, held to 24
  EXPECT_DOUBLE_EQ(g.bars[2].rect.top(), 4);
  EXPECT_DOUBLE_EQ(g.bars[2].rect.bottom(), 122);
  EXPECT_DOUBLE_EQ(g.bars[1].rect.height(), 59);
  EXPECT_DOUBLE_EQ(g.bars[0].rect.height(), 0);
  EXPECT_DOUBLE_EQ(g.bars[1].centerX, 150);
  // The middle slot runs from 100 to 200 with its centre at 150, and half of the 24 wide bar puts
  // its left edge at 138.
  EXPECT_DOUBLE_EQ(g.bars[1].rect.left(), 138);
}

TEST(TrendChartGeometry, BarWidthIsHeldBetweenTwoAndTwentyFour) {
  EXPECT_DOUBLE_EQ(trendChartGeometry({1}, ReportPeriod::custom, 40, 140).barWidth, 24);
  // A bar takes 0.6 of its slot: 240 / 24 is 10, which gives 6. In the next case 120 / 60 is 2,
  // which would give 1.2 and is raised to 2.
  EXPECT_DOUBLE_EQ(trendChartGeometry(std::vector<double>(24, 1), ReportPeriod::today, 240, 140).barWidth, 6);
  EXPECT_DOUBLE_EQ(trendChartGeometry(std::vector<double>(60, 1), ReportPeriod::custom, 120, 140).barWidth, 2);
  const auto one = trendChartGeometry({5}, ReportPeriod::custom, 40, 140);
  EXPECT_DOUBLE_EQ(one.slot, 40);
  EXPECT_EQ(labelled(one), std::vector<int>{0});
}

TEST(TrendChartGeometry, NegativeBucketsStayInsideTheArea) {
  const double width = 300, height = 140;
  // The 118 usable pixels are shared by 300 above zero and 100 below it, so the parts are 88.5 and
  // 29.5 and the zero line lies at 92.5.
  const auto g = trendChartGeometry({300, -100, 0}, ReportPeriod::week, width, height);
  EXPECT_LT(g.zeroY, g.floorY);
  for (const auto& bar : g.bars) {
    EXPECT_GE(bar.rect.top(), 4 - 1e-9);
    EXPECT_LE(bar.rect.bottom(), g.floorY + 1e-9);
    EXPECT_GE(bar.rect.left(), 0);
    EXPECT_LE(bar.rect.right(), width);
  }
  EXPECT_DOUBLE_EQ(g.bars[0].rect.top(), 4);
  EXPECT_DOUBLE_EQ(g.bars[0].rect.bottom(), g.zeroY);
  EXPECT_DOUBLE_EQ(g.bars[1].rect.top(), g.zeroY);
  EXPECT_NEAR(g.bars[1].rect.bottom(), g.floorY, 1e-9);
  // Heights keep their proportion: the refund day is a third of the peak day.
  EXPECT_NEAR(g.bars[1].rect.height() * 3, g.bars[0].rect.height(), 1e-9);
}

TEST(TrendChartGeometry, NoPeakDrawsNoHeight) {
  // Without a value above zero there is no peak to scale by, so even the -50 bucket gets no
  // height.
  for (const auto& values : {std::vector<double>{0, 0, 0}, std::vector<double>{0, -50, 0}}) {
    const auto g = trendChartGeometry(values, ReportPeriod::week, 300, 140);
    for (const auto& bar : g.bars) EXPECT_EQ(bar.rect.height(), 0);
  }
  EXPECT_TRUE(trendChartGeometry({}, ReportPeriod::week, 300, 140).bars.empty());
}

struct HoverCase {
  int count;
  double x;
  double width;
  std::optional<int> index;
};

class TrendHover : public ::testing::TestWithParam<HoverCase> {};

TEST_P(TrendHover, PicksTheSlotUnderThePointer) {
  const HoverCase& c = GetParam();
  EXPECT_EQ(trendHoverIndex(c.count, c.x, c.width), c.index);
}

// The index is x divided by the slot width, rounded down and held to the buckets there are. With
// slots of 10, x = 10 already belongs to bucket 1, and x = 240 would give 24 but is held to 23.
// Without buckets there is no index.
INSTANTIATE_TEST_SUITE_P(Cases, TrendHover,
                         ::testing::Values(HoverCase{24, 240, 240, 23},   // the right edge: the last bucket
                                           HoverCase{24, 239.9, 240, 23},
                                           HoverCase{24, -30, 240, 0},    // dragged left of the area
                                           HoverCase{24, 999, 240, 23},
                                           HoverCase{24, 0, 240, 0},
                                           HoverCase{24, 10, 240, 1},
                                           HoverCase{7, 150, 700, 1},
                                           HoverCase{1, 50, 100, 0},
                                           HoverCase{0, 50, 100, std::nullopt}));

TEST(TrendReadout, HoveredPeakOrNothing) {
  // The expected texts are English, so the locale is set here and not left to whichever test ran
  // before.
  LocaleSettings::instance().setLocale(AppLocale::en);
  std::vector<QString> hours;
  std::vector<double> revenue(24, 0.0);
  for (int h = 0; h < 24; ++h) hours.push_back(QString::number(h).rightJustified(2, QLatin1Char('0')));
  revenue[14] = 3450;
  revenue[9] = 1200;
  // Today's labels are hours and gain ":00" in the readout, while the month's labels further down
  // are shown as they are.
  EXPECT_EQ(trendReadout(hours, revenue, 14, ReportPeriod::today).text, QString::fromUtf8("14:00  \u00B7  Rs 3,450"));
  EXPECT_TRUE(trendReadout(hours, revenue, 14, ReportPeriod::today).emphasised);
  EXPECT_EQ(trendReadout(hours, revenue, std::nullopt, ReportPeriod::today).text, "Peak: Rs 3,450");
  // An index from an older, longer list is ignored.
  EXPECT_EQ(trendReadout(hours, revenue, 30, ReportPeriod::today).text, "Peak: Rs 3,450");
  EXPECT_EQ(trendReadout({"5", "6"}, {900, -40}, 1, ReportPeriod::month).text, QString::fromUtf8("6  \u00B7  Rs -40"));
  // With no sales the hovered bucket is passed over, and the text says so without emphasis.
  EXPECT_EQ(trendReadout({"5", "6"}, {0, 0}, 1, ReportPeriod::month).text, "No sales in this period");
  EXPECT_FALSE(trendReadout({"5", "6"}, {0, 0}, 1, ReportPeriod::month).emphasised);
}

}  // namespace
