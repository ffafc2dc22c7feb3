// Signs in through the real login screen of the real root view, against the local backend
// started with its demo shop: a local database in a temporary folder, the sync lifecycle and
// the HTTP backend client as start-up sets them up. The owner lands on the home page, the
// salesperson on the new-sale screen.
#include "features/auth/LoginScreen.h"
#include "support/gui/LocalBackendApp.h"
#include "ui/router/Router.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

class LoginE2E : public test::LocalBackendAppTest {
protected:
  void SetUp() override { startBackend({.demo = true}); }

  // Types into the fields and clicks the button as a person would.
  void signIn(app::PosApp& app, const QString& phone, const QString& password) {
    ASSERT_TRUE(waitUntil([&] { return app.router().location() == "/login"; }, 600000)) << app.router().location().toStdString();
    features::LoginScreen* login = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (login = app.findChild<features::LoginScreen*>()) != nullptr; }, 600000));
    QTest::keyClicks(login->identifierField(), phone);
    QTest::keyClicks(login->passwordField(), password);
    EXPECT_EQ(login->identifierField()->text(), phone);
    auto* button = login->findChild<QPushButton*>("signInButton");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // The sign-in goes on after the router has moved to the next page: it records the login
  // time on the backend, which then comes back by sync. Waiting for it lets the next test
  // start with no sign-in still running against this test's database.
  void waitForLoginRecorded() {
    const QString userId = client->currentSession()->user.id;
    EXPECT_TRUE(waitUntil(
        [&] {
          auto row = localStore().getOptional("SELECT last_login_at FROM users WHERE id = ?", {userId});
          return row && !row->text("last_login_at").isEmpty();
        },
        180000));
    waitUntil([] { return false; }, 500);
  }
};

}  // namespace

TEST_F(LoginE2E, OwnerLandsOnHome) {
  auto& app = showApp();
  signIn(app, LocalServerProcess::kDemoOwnerPhone, LocalServerProcess::kDemoOwnerPassword);
  ASSERT_TRUE(waitUntil([&] { return app.router().location() == "/home" && app.shell() != nullptr; }, 180000))
      << app.router().location().toStdString();
  EXPECT_TRUE(client->currentSession().has_value());
  waitForLoginRecorded();
  // The user's own row arrived by sync.
  EXPECT_EQ(localStore().get("SELECT role FROM users WHERE id = ?", {client->currentSession()->user.id}).text("role"),
            "owner");
}

TEST_F(LoginE2E, SalespersonLandsOnNewSale) {
  auto& app = showApp();
  signIn(app, LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
  ASSERT_TRUE(waitUntil([&] { return app.router().location() == "/sale/new"; }, 180000))
      << app.router().location().toStdString();
  waitForLoginRecorded();
  EXPECT_EQ(localStore().get("SELECT role FROM users WHERE id = ?", {client->currentSession()->user.id}).text("role"),
            "salesperson");
}

TEST_F(LoginE2E, WrongPasswordStaysOnLoginWithTheMessage) {
  auto& app = showApp();
  signIn(app, LocalServerProcess::kDemoOwnerPhone, "not-the-password");
  features::LoginScreen* login = app.findChild<features::LoginScreen*>();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !login->busy() && login->errorText().has_value(); }, 600000));
  EXPECT_EQ(*login->errorText(), "Wrong login or password. Please check and try again.");
  EXPECT_EQ(app.router().location(), "/login");
  EXPECT_FALSE(client->currentSession().has_value());
}
