#include "core/navigation/Location.h"
#include "core/navigation/Redirect.h"
#include "data/auth/AppLock.h"
#include "platform/prefs/Preferences.h"
#include "ui/common/UiClock.h"
#include "features/lock/LockScreen.h"
#include "ui/router/Router.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ScanCapture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::ui;

TEST(ScanCapture, BurstOfThirteenDigitsIsOneCode) {
  FakeUiClock clock;
  setUiClock(&clock);
  QStringList scans;
  auto* content = new QWidget;
  ScanCapture capture([&](const QString& code) { scans << code; }, content);
  const QString code = "8964000123457";
  int consumed = 0;
  for (QChar ch : code) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (ch.unicode() - '0'), Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(&capture, &key);
    consumed += key.isAccepted() ? 1 : 0;
    clock.advanceMs(5);
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QCoreApplication::sendEvent(&capture, &enter);
  EXPECT_EQ(scans, QStringList{code});
  EXPECT_EQ(consumed, 13);
  setUiClock(nullptr);
}

TEST(ScanCapture, BufferRules) {
  ScanBuffer b;
  qint64 t = 0;
  // Hand typing: each key more than 120 ms after the last clears the buffer; Enter finds one char.
  for (QChar ch : QString("12345")) {
    EXPECT_TRUE(b.keyDown(ScanBuffer::Key::other, QString(ch), t).consumed);
    t += 200'000;
  }
  auto r = b.keyDown(ScanBuffer::Key::enter, "", t);
  EXPECT_FALSE(r.code);
  EXPECT_FALSE(r.consumed);
  // Exactly 120 ms keeps the buffer; 121 ms clears it.
  ScanBuffer g;
  g.keyDown(ScanBuffer::Key::other, "a", 0);
  g.keyDown(ScanBuffer::Key::other, "b", 120'000);
  EXPECT_EQ(g.buffer(), "ab");
  g.keyDown(ScanBuffer::Key::other, "c", 241'000);
  EXPECT_EQ(g.buffer(), "c");
  // Three characters and Enter: no code, the Enter passes on; a space is not kept.
  ScanBuffer s;
  s.keyDown(ScanBuffer::Key::other, "1", 0);
  EXPECT_FALSE(s.keyDown(ScanBuffer::Key::other, " ", 1000).consumed);
  s.keyDown(ScanBuffer::Key::other, "2", 2000);
  s.keyDown(ScanBuffer::Key::other, "3", 3000);
  EXPECT_FALSE(s.keyDown(ScanBuffer::Key::enter, "", 4000).consumed);
  EXPECT_TRUE(s.buffer().isEmpty());
}

TEST(LockScreen, WrongPinsThenThirtySecondWaitAtFifth) {
  FakeUiClock clock;
  setUiClock(&clock);
  applyAppTheme(ThemeMode::light);
  InMemoryPreferences prefs;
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
  nowMs += 31'000;
  type("2580");
  EXPECT_FALSE(lock.state().locked);
  EXPECT_EQ(formatLockWait(3600), "60m 00s");
  EXPECT_EQ(formatLockWait(65), "1m 05s");
  setUiClock(nullptr);
}

TEST(SetPinSheet, RefusesEasyAndMismatch) {
  applyAppTheme(ThemeMode::light);
  SetPinSheet sheet;
  QString chosen;
  QObject::connect(&sheet, &SetPinSheet::chosen, [&](const QString& p) { chosen = p; });
  for (QChar ch : QString("7777")) sheet.digit(QString(ch));
  EXPECT_EQ(sheet.message(), QString("Too easy to guess. Choose another PIN."));
  for (QChar ch : QString("1234")) sheet.digit(QString(ch));
  EXPECT_EQ(sheet.title(), "Set a 4-digit PIN");
  for (QChar ch : QString("2580")) sheet.digit(QString(ch));
  EXPECT_EQ(sheet.title(), "Enter the PIN again");
  for (QChar ch : QString("2581")) sheet.digit(QString(ch));
  EXPECT_EQ(sheet.message(), QString("The PINs did not match. Start again."));
  EXPECT_EQ(sheet.title(), "Set a 4-digit PIN");
  for (QChar ch : QString("25802580")) sheet.digit(QString(ch));
  EXPECT_EQ(chosen, "2580");
}

TEST(Router, ThreeChangesInOneTurnRunRedirectOnce) {
  int runs = 0;
  Router router([&runs](const QString&) -> std::optional<QString> {
    ++runs;
    return std::nullopt;
  });
  router.start("/home");
  RouterRefreshNotifier notifier;
  QObject::connect(&notifier, &RouterRefreshNotifier::notify, &router, [&] { router.refresh(); });
  runs = 0;
  notifier.scheduleNotify();
  notifier.scheduleNotify();
  notifier.scheduleNotify();
  EXPECT_EQ(runs, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 1);
  notifier.scheduleNotify();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 2);
}

TEST(Router, GoPushPopAndRedirectChain) {
  bool signedIn = false;
  Router router([&](const QString& loc) {
    nav::RedirectInput in;
    in.path = nav::Location::parse(loc).path;
    in.signedIn = signedIn;
    if (signedIn) in.userRow = nav::GuardUserRow{QString("salesperson"), 1, false};
    return nav::redirectFor(in);
  });
  router.start("/");
  EXPECT_EQ(router.location(), "/login");
  signedIn = true;
  router.refresh();
  EXPECT_EQ(router.location(), "/sale/new");
  router.push("/sale/s1/receipt");
  EXPECT_TRUE(router.canPop());
  router.pop();
  EXPECT_EQ(router.location(), "/sale/new");
  signedIn = false;
  router.refresh();
  EXPECT_EQ(router.location(), "/login");
}
