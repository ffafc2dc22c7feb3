// Pictures of every registered screen, alone at the window's size, in the three languages at
// 1280x800 and 800x600, written to the build folder's screenshots/sweep/ to be looked at by
// eye, each one run through the layout check as well. Slow, so it runs only when ZANVO_SCREEN_SWEEP is set (to a screen name's part to take
// only those screens, or to 1 for all).
#include "support/gui/AppFixture.h"
#include "support/gui/LayoutCheck.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::test;

TEST(ScreenSweep, EveryScreenInEveryLanguageAndSize) {
  const QString only = qEnvironmentVariable("ZANVO_SCREEN_SWEEP");
  if (only.isEmpty()) GTEST_SKIP() << "set ZANVO_SCREEN_SWEEP to take the pictures";
  const QString dir = QCoreApplication::applicationDirPath() + "/../screenshots/sweep";
  QDir().mkpath(dir);
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu})
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      Fixture f(true, language);
      auto app = makeApp(f, {1280, 800});
      for (const QString& name : ui::ScreenRegistry::instance().screenNames()) {
        if (only != "1" && !name.contains(only, Qt::CaseInsensitive)) continue;
        auto screen = showScreenAlone(f, *app, name, size);
        if (!screen) continue;
        QTest::qWait(300);  // fades and first values
        settle();
        const QString file = QString("%1/%2-%3-%4x%5.png")
                                 .arg(dir, name, language.code())
                                 .arg(size.width())
                                 .arg(size.height());
        EXPECT_TRUE(screen->grab().save(file)) << file.toStdString();
        const QStringList problems = zanvo::testing::layoutProblems(screen.get());
        EXPECT_TRUE(problems.isEmpty()) << file.toStdString() << ":\n  " << problems.join("\n  ").toStdString();
      }
    }
}
