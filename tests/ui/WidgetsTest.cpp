#include "core/navigation/Location.h"
#include "core/navigation/Redirect.h"
#include "ui/common/UiClock.h"
#include "ui/router/Router.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ScanCapture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace zanvo;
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

// Keys whose character is a control one (Esc, Backspace, Delete) are no part of a code: they
// pass on to the screen (Esc is the desktop's back) and leave the burst as it was.
TEST(ScanCapture, ControlKeysPassOnAndAreNoPartOfTheCode) {
  FakeUiClock clock;
  setUiClock(&clock);
  QStringList scans;
  ScanCapture capture([&](const QString& code) { scans << code; }, new QWidget);
  auto send = [&](int key, const QString& text) {
    clock.advanceMs(5);
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&capture, &e);
    return e.isAccepted();
  };
  for (QChar ch : QString("1234")) EXPECT_TRUE(send(Qt::Key_0 + (ch.unicode() - '0'), QString(ch)));
  const struct {
    int key;
    const char* text;
  } controls[] = {{Qt::Key_Escape, "\x1b"}, {Qt::Key_Backspace, "\b"}, {Qt::Key_Delete, "\x7f"}};
  for (const auto& c : controls) EXPECT_FALSE(send(c.key, QString::fromLatin1(c.text))) << c.key;
  EXPECT_EQ(capture.scanBuffer().buffer(), "1234");
  EXPECT_TRUE(send(Qt::Key_Return, "\r"));
  EXPECT_EQ(scans, QStringList{"1234"});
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
  // The two places on this walk whose rules matter: the sign-in page and home.
  const nav::RouteList routes = {{.pattern = "/login", .access = nav::access::beforeSignIn()},
                                 {.pattern = "/home", .access = nav::access::notSalesperson()}};
  Router router([&](const QString& loc) {
    nav::RedirectInput in;
    in.routes = &routes;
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
