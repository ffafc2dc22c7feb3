// The period selector's slide on the reports screen: the indicator moves, the segments do not.
// Checked part-way and at the end in each language at both window sizes, with the layout check
// (which catches a Nastaliq line squeezed below its ink), and on a quick second change.
#include "ReportsFixture.h"

#include "features/reports/PeriodSelector.h"
#include "support/gui/LayoutCheck.h"

#include <QPushButton>
#include <QVariantAnimation>

using namespace zanvo;
using namespace zanvo::features::reports;
using namespace zanvo::test;

namespace {

class PeriodSlide : public ReportsTest {
protected:
  PeriodSelector* selector() const { return screen()->periodSelector(); }
  std::vector<QRect> segmentGeometry() const {
    std::vector<QRect> out;
    for (int i = 0; i < selector()->count(); ++i) out.push_back(selector()->segment(i)->geometry());
    return out;
  }
  // Holds the slide at `ms` of its 180 and lets the screen draw that moment.
  void holdAt(int ms) {
    selector()->slide()->pause();
    selector()->slide()->setCurrentTime(ms);
    settle();
  }
  void expectLaidOut(const std::string& when) {
    const QStringList problems = zanvo::testing::layoutProblems(app.get());
    EXPECT_TRUE(problems.isEmpty()) << when << ":\n" << problems.join("\n").toStdString();
  }
  bool textOnIndicator(int i) const {
    return selector()->segment(i)->property("textColor").toString() == QLatin1String("onPrimary");
  }
};

TEST_F(PeriodSlide, SegmentsKeepTheirSizeWhileTheIndicatorSlides) {
  for (AppLanguage lang : {AppLanguage::english, AppLanguage::urdu, AppLanguage::romanUrdu}) {
    TearDown();
    SetUp();
    setLanguage(lang);
    open();
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      const std::string tag = QStringLiteral("%1 %2x%3").arg(int(lang)).arg(size.width()).arg(size.height()).toStdString();
      SCOPED_TRACE(tag);
      app->resize(size);
      go("/reports");
      settle();
      screen()->choosePeriod(ReportPeriod::today);
      settle();
      selector()->setAnimated(true);
      const std::vector<QRect> before = segmentGeometry();
      const QRectF today = selector()->indicatorRect();
      ASSERT_EQ(today, QRectF(before[0]));

      QTest::mouseClick(selector()->segment(2), Qt::LeftButton);  // this month
      EXPECT_EQ(screen()->period(), ReportPeriod::month);
      holdAt(90);
      const QRectF mid = selector()->indicatorRect();
      EXPECT_EQ(mid.height(), today.height());
      // Part-way between the two segments in the reading direction, beyond half with ease-out.
      const double travelled = (mid.center().x() - today.center().x()) /
                               (QRectF(before[2]).center().x() - today.center().x());
      EXPECT_GT(travelled, 0.5);
      EXPECT_LT(travelled, 1.0);
      EXPECT_EQ(segmentGeometry(), before);
      for (int i = 0; i < selector()->count(); ++i)
        EXPECT_GE(selector()->segment(i)->height(), selector()->segment(i)->minimumHeight());
      expectLaidOut(tag + " mid-way");

      holdAt(180);
      EXPECT_EQ(selector()->indicatorRect(), QRectF(before[2]));
      EXPECT_EQ(segmentGeometry(), before);
      EXPECT_TRUE(textOnIndicator(2));
      EXPECT_FALSE(textOnIndicator(0));
      expectLaidOut(tag + " at the end");
      selector()->setAnimated(false);
    }
  }
}

// A second change while the first slides starts from where the indicator is drawn, not from
// a segment, and the texts follow the indicator: only the segment mostly under it is light.
TEST_F(PeriodSlide, ASecondChangeStartsFromTheIndicatorShown) {
  open();
  selector()->setAnimated(true);
  const QRectF today = selector()->indicatorRect();
  selector()->setSelected(3);
  holdAt(30);
  const QRectF part = selector()->indicatorRect();
  EXPECT_GT(part.left(), today.left());
  EXPECT_LT(part.left(), QRectF(selector()->segment(3)->geometry()).left());
  selector()->setSelected(1);
  selector()->slide()->pause();
  selector()->slide()->setCurrentTime(0);
  EXPECT_EQ(selector()->indicatorRect(), part);
  int light = 0;
  for (int i = 0; i < selector()->count(); ++i) light += textOnIndicator(i);
  EXPECT_LE(light, 1);
  holdAt(180);
  EXPECT_EQ(selector()->indicatorRect(), QRectF(selector()->segment(1)->geometry()));
  EXPECT_TRUE(textOnIndicator(1));
  EXPECT_EQ(selector()->selected(), 1);
}

// The indicator is painted in the primary colour under the chosen segment's text: a picture of
// the selector shows the fill behind "This month" and the quiet track behind "Today".
TEST_F(PeriodSlide, TheChosenSegmentSitsOnThePrimaryFill) {
  open();
  QTest::mouseClick(selector()->segment(2), Qt::LeftButton);
  settle();
  const QImage img = selector()->grab().toImage();
  auto sample = [&](int i) {
    const QRect r = selector()->segment(i)->geometry();
    return img.pixelColor(r.left() + 3, r.center().y());
  };
  EXPECT_EQ(sample(2).rgb(), ui::primaryColor().rgb());
  EXPECT_NE(sample(0).rgb(), ui::primaryColor().rgb());
}

}  // namespace
