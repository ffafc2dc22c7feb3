// The shared page frame's title on wide windows: it sits at the page's reading start whatever
// the title's own direction (a Latin vendor name on an Urdu page stays on the right).
#include "support/gui/LayoutCheck.h"
#include "ui/widgets/PageFrame.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;

TEST(PageFrame, WideTitleSitsAtThePagesReadingStart) {
  struct Case {
    Qt::LayoutDirection direction;
    QString title;
    bool inkOnTheRight;
  };
  const Case cases[] = {
      {Qt::LeftToRight, "Bismillah Traders", false},
      {Qt::RightToLeft, "Bismillah Traders", true},
      {Qt::RightToLeft, QString::fromUtf8("وینڈرز"), true},
  };
  for (const Case& c : cases) {
    QWidget page;
    page.setLayoutDirection(c.direction);
    const ui::PageParts parts = ui::buildPage(&page, c.title, "framePage", [] {});
    page.resize(1280, 800);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(zanvo::testing::inkInRightHalf(parts.title), c.inkOnTheRight)
        << c.title.toStdString() << (c.direction == Qt::RightToLeft ? " right to left" : " left to right");
  }
}
