// Every registered screen, alone at the window's size, in the three languages at 1280x800 and
// 800x600, run through the layout check with all its rules. With ZANVO_SCREEN_SWEEP set (to a
// screen name's part to take only those screens, or to 1 for all) each one is also written to
// the build folder's screenshots/sweep/ to be looked at by eye.
#include "support/gui/AppFixture.h"
#include "support/gui/LayoutCheck.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"
#include "ui/widgets/Overlay.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;

TEST(ScreenSweep, EveryScreenInEveryLanguageAndSize) {
  const QString only = qEnvironmentVariable("ZANVO_SCREEN_SWEEP");
  const bool pictures = !only.isEmpty();
  const QString dir = QCoreApplication::applicationDirPath() + "/../screenshots/sweep";
  if (pictures) QDir().mkpath(dir);
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu})
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      Fixture f(true, language);
      auto app = makeApp(f, {1280, 800});
      for (const QString& name : ui::ScreenRegistry::instance().screenNames()) {
        if (pictures && only != "1" && !name.contains(only, Qt::CaseInsensitive)) continue;
        auto screen = showScreenAlone(f, *app, name, size);
        if (!screen) continue;
        // Fades and first values; a picture waits for the last frame of a fade.
        QTest::qWait(pictures ? 300 : 100);
        settle();
        const QString file = QString("%1/%2-%3-%4x%5.png")
                                 .arg(dir, name, language.code())
                                 .arg(size.width())
                                 .arg(size.height());
        if (pictures) {
          EXPECT_TRUE(screen->grab().save(file)) << file.toStdString();
        }
        const QStringList problems = zanvo::testing::layoutProblems(screen.get(), zanvo::testing::LayoutCheckOptions::strict());
        EXPECT_TRUE(problems.isEmpty()) << file.toStdString() << ":\n  " << problems.join("\n  ").toStdString();
      }
    }
}

// A snack bar shown on any registered screen, in the three languages at both sizes, never lies
// over a button that stays put (a bottom bar's): screens mark their bottom bars and the bar
// sits above them. Buttons in what scrolls may pass under it.
TEST(ScreenSweepSnack, SnackBarsStayClearOfEveryScreensFixedButtons) {
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu})
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      Fixture f(true, language);
      auto app = makeApp(f, {1280, 800});
      for (const QString& name : ui::ScreenRegistry::instance().screenNames()) {
        auto screen = showScreenAlone(f, *app, name, size);
        if (!screen) continue;
        settle(3);
        ui::SnackBarHost host(screen.get());
        ui::SnackBarHost* before = ui::SnackBarHost::instance();
        ui::SnackBarHost::setInstance(&host);
        host.showMessage(QStringLiteral("Adaigi darj hogayi \u00b7 Rs 500"), ui::SnackKind::success);
        settle(1);
        const QRect bar(host.mapTo(screen.get(), QPoint(0, 0)), host.size());
        QStringList covered;
        for (auto* b : screen->findChildren<QAbstractButton*>()) {
          if (!b->isVisible() || host.isAncestorOf(b)) continue;
          bool scrolls = false;
          for (QWidget* p = b->parentWidget(); p && !scrolls; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
              scrolls = true;
          if (scrolls) continue;
          if (QRect(b->mapTo(screen.get(), QPoint(0, 0)), b->size()).intersects(bar))
            covered << QString::fromLatin1(b->metaObject()->className()) + "#" + b->objectName();
        }
        ui::SnackBarHost::setInstance(before);
        EXPECT_TRUE(covered.isEmpty()) << name.toStdString() << " " << language.code().toStdString() << " "
                                       << size.width() << "x" << size.height() << ": "
                                       << covered.join(", ").toStdString();
      }
    }
}
