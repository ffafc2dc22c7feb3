/*
 * Drives PIN entry digit by digit and checks the messages, the wait after wrong tries and the
 * choice of a new PIN. The lock screen passes a full entry to a real AppLock held in memory, which
 * counts failures and sets the wait, while the screen shows the countdown. The two read separate
 * clocks, so a test has to move both. The UI clock and the overlay root are global, so tests set
 * them before building what depends on them.
 */
#include "data/auth/AppLock.h"
#include "features/lock/LockScreen.h"
#include "platform/prefs/Preferences.h"
#include "support/gui/AppFixture.h"
#include "ui/common/UiClock.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::ui;

TEST(LockScreen, WrongPinsThenThirtySecondWaitAtFifth) {
  FakeUiClock clock;
  setUiClock(&clock);
  applyAppTheme(ThemeMode::light);
  InMemoryPreferences prefs;
  // The time AppLock sees; the screen's countdown runs on the fake UI clock instead.
  qint64 nowMs = 1'700'000'000'000;
  AppLock::Deps deps;
  deps.currentUserId = [] { return std::optional<QString>("u1"); };
  deps.prefs = [&prefs]() -> Preferences& { return prefs; };
  deps.nowMs = [&nowMs] { return nowMs; };
  deps.randomBytes = [](int n) { return QByteArray(n, '\x07'); };
  AppLock lock(deps);
  lock.reload(QString("u1"));
  lock.setPin("2580");
  lock.lock();
  LockScreenActions actions;
  actions.verify = [&lock](const QString& pin) { return lock.verify(pin); };
  LockScreen screen(actions, "Ali");
  // There is no submit step: the fourth digit triggers the check and a wrong entry is emptied, so
  // calls can follow each other directly.
  auto type = [&](const QString& pin) {
    for (QChar ch : pin) screen.digit(QString(ch));
  };
  type("1111");
  EXPECT_EQ(screen.messageLine(), "Wrong PIN. 4 tries left before a wait.");
  EXPECT_TRUE(lock.state().locked);
  type("1111");
  type("1111");
  type("1111");
  EXPECT_EQ(screen.messageLine(), "Wrong PIN. 1 try left before a wait.");
  type("1111");
  EXPECT_EQ(screen.wait(), 30);
  EXPECT_EQ(screen.messageLine(), "Wrong PIN. Too many wrong tries. Try again in 30s.");
  screen.digit("2");  // ignored during the wait
  EXPECT_TRUE(screen.entered().isEmpty());
  clock.advanceMs(1000);
  EXPECT_EQ(screen.wait(), 29);
  clock.advanceMs(29000);
  EXPECT_EQ(screen.wait(), 0);
  EXPECT_EQ(screen.messageLine(), "Enter your PIN");
  // Moves AppLock past its own 30 seconds; without this it could still refuse the right PIN
  // although the screen shows no wait.
  nowMs += 31'000;
  type("2580");
  EXPECT_FALSE(lock.state().locked);
  // Minutes are not carried into hours, and seconds are padded to two digits.
  EXPECT_EQ(formatLockWait(3600), "60m 00s");
  EXPECT_EQ(formatLockWait(65), "1m 05s");
  // The global pointer must not outlive the local clock.
  setUiClock(nullptr);
}

TEST(SetPinSheet, RefusesEasyAndMismatch) {
  applyAppTheme(ThemeMode::light);
  SetPinSheet sheet;
  QString chosen;
  QObject::connect(&sheet, &SetPinSheet::chosen, [&](const QString& p) { chosen = p; });
  for (QChar ch : QString("7777")) sheet.digit(QString(ch));
  EXPECT_EQ(sheet.message(), QString("Too easy to guess. Choose another PIN."));
  // An easy PIN is refused at the first step, so the title does not move on to the repeat.
  for (QChar ch : QString("1234")) sheet.digit(QString(ch));
  EXPECT_EQ(sheet.title(), "Set a 4-digit PIN");
  for (QChar ch : QString("2580")) sheet.digit(QString(ch));
  EXPECT_EQ(sheet.title(), "Enter the PIN again");
  for (QChar ch : QString("2581")) sheet.digit(QString(ch));
  EXPECT_EQ(sheet.message(), QString("The PINs did not match. Start again."));
  EXPECT_EQ(sheet.title(), "Set a 4-digit PIN");
  // Eight digits in a row choose and then confirm, which also shows that nothing was left over
  // from the mismatch.
  for (QChar ch : QString("25802580")) sheet.digit(QString(ch));
  EXPECT_EQ(chosen, "2580");
}

// Repeated, rising and falling digits are easy. Anything other than exactly four digits gives
// false, so false does not mean the PIN is valid.
TEST(SetPinSheet, TooEasyTable) {
  const std::vector<std::pair<QString, bool>> cases = {
      {"7777", true}, {"1234", true}, {"9876", true}, {"2580", false}, {"7777\n", false}, {"777", false}, {"77777", false},
  };
  for (const auto& [pin, easy] : cases) EXPECT_EQ(SetPinSheet::isTooEasy(pin), easy) << pin.toStdString();
}

// Locking with no PIN yet asks for one on a sheet; with no window to show it in, nothing is
// left behind and nothing is locked.
TEST(LockNow, NoWindowForThePinSheetLeavesNothingBehind) {
  setOverlayRoot(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  state::ProviderContainer container;
  test::overrideUnlockedAppLock(container, std::make_shared<InMemoryPreferences>());
  ASSERT_FALSE(container.read(appLockProvider).state().hasPin);
  lockAppNow(container);
  // deleteLater normally waits for an event loop, so pending deletions are carried out here before
  // the widgets are searched.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::allWidgets()) EXPECT_EQ(qobject_cast<SetPinSheet*>(w), nullptr);
  EXPECT_FALSE(container.read(appLockProvider).state().locked);
}
