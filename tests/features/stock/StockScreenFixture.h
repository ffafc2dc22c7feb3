#pragma once
// The stock screens in the running program: answering the confirmation dialog, screenshots into
// the build folder with the layout check on each, and a sweep that opens one screen in every
// language at both window sizes.
#include "features/counter/CounterFixture.h"
#include "support/gui/CheckedShot.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace zanvo::test {

class StockScreenTest : public CounterTest {
protected:
  // Answers the open confirmation dialog.
  void answer(bool yes) {
    settle();
    auto* b = app->findChild<QPushButton*>(yes ? "confirmYes" : "confirmNo");
    ASSERT_NE(b, nullptr);
    b->click();
    settle();
  }
  // Saves the window as <name>.png and expects every text to fit.
  void shot(const QString& name) {
    QTest::qWait(400);  // page transitions finish
    settle();
    ui::SnackBarHost::instance()->clear();
    checkedShot(app.get(), name);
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
