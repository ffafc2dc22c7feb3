// Loading fonts ahead on a waiting screen: it runs to its end without showing or moving anything
// on that screen, and a screen replaced while it runs takes it along.
#include "ui/theme/TextWarmUp.h"
#include "ui/theme/Theme.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zanvo::ui;

namespace {

TextWarmUp someWork() {
  TextWarmUp work;
  work.texts = warmUpSampleTexts() << QStringLiteral("Sales history") << QStringLiteral("فروخت کی تاریخ");
  work.icons = {"menu", "search", "point_of_sale"};
  work.iconSizes = {18, 22};
  return work;
}

QList<QWidget*> shownWidgets(QWidget* root) {
  QList<QWidget*> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (w->isVisible()) out << w;
  return out;
}

TEST(TextWarmUp, RunsToItsEndWithoutChangingTheScreen) {
  QWidget screen;
  auto* lay = new QVBoxLayout(&screen);
  lay->addWidget(makeLabel(QStringLiteral("Getting your shop ready"), TextRole::titleLarge, &screen));
  screen.resize(480, 320);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  const QSize hint = screen.sizeHint();
  const QList<QWidget*> shown = shownWidgets(&screen);

  QPointer<QObject> warmUp = warmUpTextOn(&screen, someWork());
  ASSERT_TRUE(warmUp);
  EXPECT_TRUE(QTest::qWaitFor([&] { return warmUp && warmUp->property("done").toBool(); }, 20000));
  EXPECT_EQ(shownWidgets(&screen), shown);
  EXPECT_EQ(screen.sizeHint(), hint);
  EXPECT_EQ(lay->count(), 1);
  // Kept until the screen goes: what it loaded stays loaded for the screen after.
  EXPECT_TRUE(warmUp);
}

TEST(TextWarmUp, EndsWithAScreenReplacedMidWay) {
  for (int waitMs : {0, 60, 75, 120}) {
    auto* screen = new QWidget;
    screen->show();
    QPointer<QObject> warmUp = warmUpTextOn(screen, someWork());
    QTest::qWait(waitMs);
    delete screen;
    EXPECT_FALSE(warmUp) << waitMs;
    QTest::qWait(100);  // a step still due would run on a gone screen here
  }
}

TEST(TextWarmUp, NoScreenNoWork) { EXPECT_EQ(warmUpTextOn(nullptr, someWork()), nullptr); }

}  // namespace
