// The login screen's answers to the ways a sign-in can end, with the backend and the account
// actions replaced.
#include "core/crash/CrashReporting.h"
#include "data/auth/AuthActions.h"
#include "data/auth/SignIn.h"
#include "features/auth/LoginScreen.h"
#include "support/FakeBackend.h"
#include "i18n/LocaleSettings.h"
#include "i18n/Strings.h"
#include "support/TestUtil.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/ScreenshotDir.h"
#include "ui/theme/Theme.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// Knows one account by its phone number.
class LoginBackend : public test::FakeBackend {
public:
  QCoro::Task<QJsonValue> rpc(QString name, QJsonObject args) override {
    // Only this call with this number finds an account; other calls and numbers get a JSON null.
    if (name == "resolve_login_identity" && args.value("p_identifier").toString() == "03001234567")
      co_return QJsonValue("owner@shop.test");
    co_return QJsonValue();
  }
};

// Takes the place of the network, so a test can tell whether a failure was reported. It calls
// done(true) before send returns, which leaves the reporter no delivery to wait for or repeat.
class CountingTransport : public crash::CrashTransport {
public:
  int sent = 0;
  void send(crash::EnvelopeRequest, std::function<void(bool)> done) override {
    ++sent;
    done(true);
  }
};

// Swaps the process-wide backend, crash reporter and account actions around each test. A test
// replaces the action it needs before it builds or submits a screen.
struct LoginScreenTest : ::testing::Test {
  std::shared_ptr<LoginBackend> server = std::make_shared<LoginBackend>();
  std::shared_ptr<CountingTransport> transport = std::make_shared<CountingTransport>();
  // A copy taken when the fixture is constructed, before the test body replaces any action.
  AuthActions saved = authActions();

  void SetUp() override {
    ui::applyAppTheme(ui::ThemeMode::light);
    setBackend(server);
    auto reporter = std::make_shared<CrashReporter>();
    // Started before it is installed, so the screen finds a reporter that already sends to the
    // counting transport. If the start fails, the test body does not run.
    ASSERT_TRUE(reporter->start("https://key@crash.example.invalid/1", "zanvopos@test", transport));
    setCrashReporter(reporter);
  }
  void TearDown() override {
    // The replaced actions may hold references to a test's local variables, which are gone by now,
    // so they must not outlive the test.
    authActions() = saved;
    setCrashReporter(nullptr);
    setBackend(nullptr);
  }
  // Fills in both fields, runs the event loop until the sign-in task ends, then handles what it
  // left queued. Returns the message on the screen, or nullopt if there is none.
  std::optional<QString> submit(features::LoginScreen& screen) {
    screen.identifierField()->setText("03001234567");
    screen.passwordField()->setText("secret123");
    QCoro::waitFor(screen.submit());
    test::drainEvents();
    return screen.errorText();
  }
};

}  // namespace

TEST_F(LoginScreenTest, AnotherAccountsUnsentChangesShowTheRefusalAndReportNothing) {
  authActions().signInAndAwaitData = [](std::function<QCoro::Task<void>()>) -> QCoro::Task<bool> {
    throw SignInBlockedError(signInBlockedMessage(3), 3);
    // Never reached, but it makes the lambda a coroutine. Without it the exception would leave the
    // call itself instead of being kept in the task and thrown where the task is awaited.
    co_return false;
  };
  bool signedIn = false;
  features::LoginScreen screen([&] { signedIn = true; });
  EXPECT_EQ(submit(screen), signInBlockedMessage(3));
  EXPECT_FALSE(signedIn);
  // The busy state has to end after an exception too, or the user could not try again.
  EXPECT_FALSE(screen.busy());
  // A refusal is an expected outcome with its own message, so it must not count as a crash.
  EXPECT_EQ(transport->sent, 0);
}

TEST_F(LoginScreenTest, AnUnexpectedFailureSaysCouldNotSignInAndIsReported) {
  authActions().signInAndAwaitData = [](std::function<QCoro::Task<void>()>) -> QCoro::Task<bool> {
    throw InvalidStateError("broken");
    co_return false;
  };
  features::LoginScreen screen;
  // The user sees the general message and not the exception's own text, "broken"; that failure
  // goes out as exactly one report.
  EXPECT_EQ(submit(screen), t().auth.couldNotSignIn);
  EXPECT_EQ(transport->sent, 1);
}

// While the sign-in runs the button shows a turning spinner, not a lone ellipsis, and gets its
// caption back afterwards.
TEST_F(LoginScreenTest, BusySignInButtonShowsASpinner) {
  features::LoginScreen* shown = nullptr;
  QString busyText = "unset";
  bool spinnerShown = false;
  // The button is inspected from inside the action because submit() returns only when the sign-in
  // is over. The flag starts as false, so the test also fails if the action is never called.
  authActions().signInAndAwaitData = [&](std::function<QCoro::Task<void>()>) -> QCoro::Task<bool> {
    auto* button = shown->findChild<QPushButton*>("signInButton");
    auto* spinner = shown->findChild<QWidget*>("signInSpinner");
    busyText = button ? button->text() : QString("no button");
    // isVisibleTo asks whether the spinner would show whenever the screen does, so the answer does
    // not depend on the window really being on display.
    spinnerShown = spinner && spinner->isVisibleTo(shown);
    co_return false;
  };
  features::LoginScreen screen([] {});
  // Must be set before submit(), since the action reads the screen through this pointer.
  shown = &screen;
  screen.resize(800, 600);
  screen.show();
  submit(screen);
  EXPECT_TRUE(spinnerShown);
  EXPECT_FALSE(busyText.contains(QChar(0x2026))) << busyText.toStdString();
  auto* spinner = screen.findChild<QWidget*>("signInSpinner");
  ASSERT_NE(spinner, nullptr);
  EXPECT_FALSE(spinner->isVisibleTo(&screen));
}

// Each text of the account-disabled page comes from the catalogue: in Urdu none of the English
// page is left.
TEST_F(LoginScreenTest, AccountDisabledPageSpeaksTheChosenLanguage) {
  LocaleSettings::instance().setLocale(AppLocale::en);
  QStringList english;
  {
    // This page is gone before the language changes, so the Urdu texts come from a page built
    // afresh.
    features::AccountDisabledScreen page;
    for (auto* label : page.findChildren<QLabel*>()) english << label->text();
    for (auto* button : page.findChildren<QPushButton*>()) english << button->text();
  }
  {
    LocaleSettings::instance().setLocale(AppLocale::ur);
    features::AccountDisabledScreen page;
    QStringList texts;
    for (auto* label : page.findChildren<QLabel*>()) texts << label->text();
    for (auto* button : page.findChildren<QPushButton*>()) texts << button->text();
    // Each text is checked against the whole English list, wherever it stood on the page. Empty
    // texts are the same in both languages and would fail for no reason.
    for (const QString& text : texts)
      if (!text.isEmpty()) {
        EXPECT_FALSE(english.contains(text)) << text.toStdString();
      }
  }
  // The locale is shared by the whole process, so later tests need it put back.
  LocaleSettings::instance().setLocale(AppLocale::en);
}

// A session that ended with changes still queued brings the user here: the page says how many
// wait and that signing in again sends them; with nothing queued it says nothing of the kind.
TEST_F(LoginScreenTest, UnsentChangesAreNamedAboveTheSignInFields) {
  struct Case {
    qint64 waiting;
    AppLocale locale;
    std::optional<QString> expected;
  };
  // 1 and 56 check the singular and the plural. The Urdu digit stands between the marks U+2066 and
  // U+2069, which isolate it so that it keeps its place in right-to-left text.
  const Case cases[] = {
      {0, AppLocale::en, std::nullopt},
      {1, AppLocale::en, QStringLiteral("1 change waiting")},
      {56, AppLocale::en, QStringLiteral("56 changes waiting")},
      {3, AppLocale::ur, QStringLiteral("\u20663\u2069 تبدیلیاں")},
      {3, AppLocale::urLatn, QStringLiteral("3 tabdeeliyan")},
  };
  for (const Case& c : cases) {
    LocaleSettings::instance().setLocale(c.locale);
    // Set before the screen is built, so that it finds this case's count and not the previous one.
    authActions().pendingUploadCount = [&] { return c.waiting; };
    features::LoginScreen screen;
    screen.resize(800, 600);
    screen.show();
    test::drainEvents();
    auto* notice = screen.findChild<QWidget*>("loginUnsentNotice");
    auto* text = screen.findChild<QLabel*>("loginUnsentText");
    if (!c.expected) {
      // With nothing waiting the notice must not exist at all; being hidden is not enough.
      EXPECT_EQ(notice, nullptr) << c.waiting;
      continue;
    }
    ASSERT_NE(text, nullptr) << c.waiting;
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(text->text().contains(*c.expected)) << text->text().toStdString();
    // Nothing cut or crowded, left to right and right to left, at the smaller window too.
    screen.setLayoutDirection(c.locale == AppLocale::ur ? Qt::RightToLeft : Qt::LeftToRight);
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      screen.resize(size);
      // The new size takes effect through queued events, so the layout is measured only after they
      // have run.
      test::drainEvents();
      EXPECT_EQ(zanvo::testing::layoutProblems(&screen), QStringList()) << c.waiting << " " << size.width();
      // Locale, count and width together keep the pictures apart; both cases with 3 waiting would
      // otherwise overwrite each other.
      screen.grab().save(QStringLiteral("%1/login-unsent-%2-%3-%4.png")
                             .arg(test::screenshotDir())
                             .arg(int(c.locale))
                             .arg(c.waiting)
                             .arg(size.width()));
    }
  }
  LocaleSettings::instance().setLocale(AppLocale::en);
}
