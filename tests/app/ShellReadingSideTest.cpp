// The shell in either reading direction: the menu button and the drawer it opens stand where a
// line starts (the right on an Urdu screen), and every shell page's title starts where the
// others' do (beside the sidebar on wide windows, clear of the menu button on narrow ones).
#include "core/navigation/Routes.h"
#include "support/gui/AppFixture.h"
#include "ui/router/Router.h"
#include "ui/shell/AppShell.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;

namespace {

// The left and right ends of what `w` draws, in `top`'s coordinates.
std::pair<int, int> inkSpan(QWidget* w, QWidget* top) {
  const QImage img = w->grab().toImage();
  const QColor bg = img.pixelColor(0, 0);
  int minX = img.width(), maxX = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - bg.red()) + std::abs(p.green() - bg.green()) + std::abs(p.blue() - bg.blue()) > 90) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
  const int at = w->mapTo(top, QPoint(0, 0)).x();
  return {at + minX, at + maxX};
}

QLabel* shownTitle(app::PosApp& app) {
  for (QLabel* l : app.shell()->page()->findChildren<QLabel*>("pageTitle"))
    if (l->isVisible()) return l;
  return nullptr;
}

}  // namespace

TEST(ShellReadingSide, DrawerOpensUnderItsMenuButton) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::urdu}) {
    Fixture f(true, language);
    auto app = makeApp(f, {800, 600});
    auto* more = app->shell()->findChild<QToolButton*>("moreButton");
    ASSERT_TRUE(more && more->isVisible()) << language.code().toStdString();
    QTest::mouseClick(more, Qt::LeftButton);
    settle();
    auto* drawer = app->shell()->findChild<QWidget*>("drawer");
    ASSERT_TRUE(drawer && drawer->isVisible()) << language.code().toStdString();
    const QPoint button = more->mapTo(app->shell(), more->rect().center());
    const QRect panel(drawer->mapTo(app->shell(), QPoint(0, 0)), drawer->size());
    EXPECT_TRUE(panel.contains(button)) << language.code().toStdString() << ": button at " << button.x()
                                        << ", drawer from " << panel.left() << " to " << panel.right();
    // Both at the reading start: the left edge, or the right one on an Urdu screen.
    const int width = app->shell()->width();
    if (language == AppLanguage::urdu) {
      EXPECT_EQ(panel.right(), width - 1);
      EXPECT_GT(button.x(), width - 60);
    } else {
      EXPECT_EQ(panel.left(), 0);
      EXPECT_LT(button.x(), 60);
    }
    // The header's name sits beside its logo, not at the drawer's far side.
    QLabel* logoName = nullptr;
    for (QLabel* l : drawer->findChildren<QLabel*>())
      if (l->text() == "ZanvoPOS") logoName = l;
    ASSERT_NE(logoName, nullptr);
    const auto [left, right] = inkSpan(logoName, drawer);
    const int nameToLogo = language == AppLanguage::urdu ? logoName->mapTo(drawer, QPoint(logoName->width(), 0)).x() - right
                                                         : left - logoName->mapTo(drawer, QPoint(0, 0)).x();
    EXPECT_LE(nameToLogo, 8) << language.code().toStdString();
  }
}

TEST(ShellReadingSide, EveryPageTitleStartsWhereTheOthersDo) {
  const QString pages[] = {routes::stock(), routes::customers(), routes::udhari(), routes::expenses(),
                           routes::settings(), routes::salespersons()};
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu})
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      Fixture f(true, language);
      auto app = makeApp(f, size);
      const bool rtl = language == AppLanguage::urdu;
      const bool wide = app->shell()->wideLayout();
      std::optional<int> firstStart;
      for (const QString& path : pages) {
        app->router().go(path);
        settle();
        const std::string at = language.code().toStdString() + " " + std::to_string(size.width()) + " " +
                               path.toStdString();
        QLabel* title = shownTitle(*app);
        ASSERT_NE(title, nullptr) << at;
        const auto [left, right] = inkSpan(title, app.get());
        if (wide) {
          // At the start, all at one place.
          const int start = rtl ? right : left;
          if (!firstStart) firstStart = start;
          EXPECT_NEAR(start, *firstStart, 4) << at;
        } else {
          // Clear of the menu button in the window's corner where a line starts.
          auto* more = app->shell()->findChild<QToolButton*>("moreButton");
          ASSERT_NE(more, nullptr);
          if (rtl) EXPECT_LT(right, more->mapTo(app.get(), QPoint(0, 0)).x()) << at;
          else EXPECT_GT(left, more->mapTo(app.get(), QPoint(more->width(), 0)).x()) << at;
        }
      }
    }
}
