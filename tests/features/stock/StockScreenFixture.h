#pragma once
// The stock screens in the running program: screenshots into the build folder with the
// layout check on each, and a sweep that opens one screen in every language at both window
// sizes.
#include "features/sale/CounterFixture.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/ScreenshotDir.h"

#include <QDir>
#include <QTest>
#include <functional>

namespace zanvo::test {

class StockScreenTest : public CounterTest {
protected:
  // Saves the window as <name>.png and expects every text to fit.
  void shot(const QString& name) {
    QTest::qWait(400);  // page transitions finish
    settle();
    ui::SnackBarHost::instance()->clear();
    EXPECT_TRUE(app->grab().toImage().save(screenshotDir() + "/" + name + ".png"));
    const QStringList problems = zanvo::testing::layoutProblems(app.get());
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n" << problems.join("\n").toStdString();
  }
  // For English, Roman Urdu and Urdu: a fresh store filled by `seed`, the program opened at
  // `location`, `prepare` run, then a shot at 1280x800 and at 800x600.
  void sweep(const QString& name, const std::function<void()>& seed, const QString& location,
             const std::function<void()>& prepare = {}) {
    const AppLanguage languages[] = {AppLanguage::english, AppLanguage::romanUrdu, AppLanguage::urdu};
    for (const AppLanguage& language : languages) {
      if (app) {  // start over on a fresh store
        TearDown();
        SetUp();
      }
      if (seed) seed();
      setLanguage(language);
      start();
      go(location);
      if (prepare) prepare();
      for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
        app->resize(size);
        shot(QString("%1-%2-%3x%4").arg(name, language.code()).arg(size.width()).arg(size.height()));
      }
    }
  }
};

}  // namespace zanvo::test
