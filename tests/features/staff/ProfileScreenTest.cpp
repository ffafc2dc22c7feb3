// The profile page and the password sheet in the real root view: what each role may change,
// the save's checks in order, back by role, and the password change's re-authentication with
// the session's own login when the profile has no e-mail.
#include "features/counter/CounterFixture.h"
#include "features/staff/ChangePasswordSheet.h"
#include "features/staff/ProfileScreen.h"
#include "features/staff/StaffForm.h"
#include "support/TestUtil.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::features::staff;
using namespace zanvo::test;

namespace {

// The tests drive the mounted app through object names and check three results: widget text, the
// router's location and the user row in the local store. A test prepares rows and the fake
// backend, opens the page for a role, then acts and lets the event loop settle before it reads the
// outcome. Page and sheet are looked up again on each call, because a sheet is destroyed when it
// closes and a null lookup is how the tests recognise that. The backend's sign-in handler is
// replaced per test, so a test can count attempts, refuse them or delay the answer.
class ProfileScreenTest : public CounterTest {
protected:
  void open(const QString& role = "owner") {
    start(role);
    go("/settings/profile");
  }
  ProfileScreen* screen() const { return app->findChild<ProfileScreen*>(); }
  ChangePasswordSheet* sheet() const { return app->findChild<ChangePasswordSheet*>(); }
  QString path() const { return app->router().location(); }
  // The column name is spliced into the SQL because a name cannot be bound as a parameter, so pass
  // plain literals: "phone" gives SELECT phone FROM users WHERE id = 'u1'.
  static QString stored(const char* column) {
    return localStore().get(QStringLiteral("SELECT %1 FROM users WHERE id = 'u1'").arg(column)).text(column);
  }
  // Returns void because the ASSERT macros leave the function they stand in with a bare return.
  void openSheet() {
    ASSERT_NE(find<QWidget>("changePasswordTile"), nullptr);
    QTest::mouseClick(find<QWidget>("changePasswordTile"), Qt::LeftButton);
    settle();
    ASSERT_NE(sheet(), nullptr);
  }
  // Needs an open sheet. All three fields are replaced each time, so nothing typed for an earlier
  // attempt leaks into the next.
  void fill(const QString& current, const QString& next, const QString& confirm) {
    sheet()->currentField()->setText(current);
    sheet()->newField()->setText(next);
    sheet()->confirmField()->setText(confirm);
  }
  // Empty means either no error or no sheet, so a test that expects the sheet to close checks
  // sheet() as well.
  QString sheetError() const { return sheet() ? sheet()->findChild<QLabel*>("passwordError")->text() : QString(); }
};

}  // namespace

TEST_F(ProfileScreenTest, ASalespersonSeesTheirDetailsReadOnlyAndGoesBackToTheCounter) {
  localStore().execute("UPDATE shops SET business_code = 'KK-1042' WHERE id = 'shop1'");
  open("salesperson");
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(path(), "/settings/profile");
  EXPECT_FALSE(screen()->canEdit());
  // isVisibleTo() asks whether the widget would show if the page did, so the result does not
  // depend on the window. The controls a salesperson may not use exist but are hidden, which is
  // why find() can be dereferenced for them.
  EXPECT_TRUE(find<QWidget>("readOnlyNotice")->isVisibleTo(screen()));
  EXPECT_FALSE(screen()->nameField()->isVisibleTo(screen()));
  EXPECT_EQ(find<QWidget>("nameTile")->findChild<QLabel*>("tileValue")->text(), "Ali Raza");
  EXPECT_EQ(find<QWidget>("phoneTile")->findChild<QLabel*>("tileValue")->text(), "Not set");
  EXPECT_EQ(find<QWidget>("shopCodeTile")->findChild<QLabel*>("tileValue")->text(), "KK-1042");
  EXPECT_FALSE(find<QWidget>("changePasswordTile")->isVisibleTo(screen()));
  EXPECT_FALSE(find<QWidget>("saveProfile")->isVisibleTo(screen()));
  EXPECT_TRUE(find<QWidget>("logoutTile")->isVisibleTo(screen()));
  EXPECT_EQ(find<QLabel>("profileRole")->text(), "Salesperson · Karachi Kiryana");
  EXPECT_EQ(find<QLabel>("lastLogin")->text(), "Never");
  EXPECT_EQ(find<QLabel>("memberSince")->text(), "Not set");
  QTest::mouseClick(find<QWidget>("pageBack"), Qt::LeftButton);
  settle();
  EXPECT_EQ(path(), "/sale/new");
}

TEST_F(ProfileScreenTest, TheSaveRunsItsChecksInOrderAndStoresTheCanonicalPhone) {
  // The two colleagues differ in what frees a number: s1 is disabled and still holds 03001234567,
  // while s2 is deleted and no longer holds 03221234567.
  insert("users", {{"id", "s1"}, {"shop_id", "shop1"}, {"role", "salesperson"}, {"full_name", "Bilal"},
                   {"phone", "03001234567"}, {"is_active", 0}});
  insert("users", {{"id", "s2"}, {"shop_id", "shop1"}, {"role", "salesperson"}, {"full_name", "Gone"},
                   {"phone", "03221234567"}, {"is_active", 1}, {"deleted_at", "2025-01-01T00:00:00.000Z"}});
  start();
  localStore().execute("UPDATE users SET email = 'ali@kiryana.pk' WHERE id = 'u1'");
  go("/settings/profile");
  ASSERT_TRUE(screen()->canEdit());
  ASSERT_NE(find<QWidget>("emailTile"), nullptr);
  EXPECT_EQ(screen()->nameField()->text(), "Ali Raza");
  // Save stays hidden while the fields match the row; the loop below expects it as soon as they
  // are edited.
  EXPECT_FALSE(find<QWidget>("saveProfile")->isVisibleTo(screen()));
  EXPECT_EQ(find<QWidget>("emailTile")->findChild<QLabel*>("tileHelper")->text(),
            "Email is your sign-in ID and cannot be changed here.");
  struct Step {
    QString name, phone, error;
  };
  // Each step passes the checks before the one it is meant to fail. In the last, 0300-1234567
  // loses its dash and equals the number of s1.
  const std::vector<Step> steps = {
      {"   ", "12", "Name cannot be empty."},  // the name first, even with a wrong phone
      {"Ali", "12", "A mobile number is 11 digits, like 03001234567"},
      {"Ali", "0300-1234567", "Someone in this shop already uses this number."},  // a disabled colleague's
  };
  for (const auto& s : steps) {
    screen()->nameField()->setText(s.name);
    screen()->phoneField()->setText(s.phone);
    EXPECT_TRUE(find<QWidget>("saveProfile")->isVisibleTo(screen()));
    EXPECT_FALSE(screen()->save());
    EXPECT_EQ(find<ErrorBox>("profileError")->text(), s.error);
  }
  // Three refused saves must have written nothing, not even the valid name.
  EXPECT_TRUE(stored("phone").isEmpty());
  // A deleted colleague's number is free; the dashed form is stored as 11 digits.
  screen()->phoneField()->setText("0322-1234567");
  // The name field still holds "Ali" from the last step, so this save writes both columns.
  EXPECT_TRUE(screen()->save());
  settle();
  EXPECT_EQ(stored("phone"), "03221234567");
  EXPECT_EQ(stored("full_name"), "Ali");
  EXPECT_EQ(snackText(), "Profile updated.");
  EXPECT_TRUE(find<ErrorBox>("profileError")->text().isEmpty());
  // The fields keep their text and the form is clean against the updated row.
  EXPECT_EQ(screen()->phoneField()->text(), "0322-1234567");
  // Typing the stored digits in place of the dashed form is no change, so back can leave the page
  // directly.
  screen()->phoneField()->setText("03221234567");
  EXPECT_FALSE(screen()->isDirty());
  QTest::mouseClick(find<QWidget>("pageBack"), Qt::LeftButton);
  settle();
  EXPECT_EQ(path(), "/settings");
}

TEST_F(ProfileScreenTest, PasswordChecksComeFirstThenTheSessionsLoginSignsInAgain) {
  QStringList signIns;
  // The attempt is recorded before it is judged, so refused ones count too. The parameters are
  // taken by value because a coroutine may outlive the caller's arguments.
  backend_->onSignIn = [&](QString email, QString password) -> QCoro::Task<AuthSession> {
    signIns << email + " " + password;
    if (password != "old pass") throw AuthError("Invalid login credentials", "invalid_credentials", 400);
    co_return *backend_->session;
  };
  start();
  // Only the session gets an address, so the entries in signIns show where the login came from.
  backend_->session->user.email = "p03001112222@owner.local";  // the profile itself has no e-mail
  go("/settings/profile");
  openSheet();
  EXPECT_EQ(sheet()->newField()->maxLength(), 72);
  // Seven characters, repeated correctly, so length is the only rule broken. The next pair has
  // exactly eight and passes it, but differs in the last digit.
  fill("old pass", "1234567", "1234567");
  sheet()->submit();
  EXPECT_EQ(sheetError(), "Use at least 8 characters.");
  fill("old pass", "12345678", "12345679");
  sheet()->submit();
  EXPECT_EQ(sheetError(), "Passwords do not match.");
  // "old pass" is eight characters and matches its confirmation, which leaves only the comparison
  // with the current password to fail.
  fill("old pass", "old pass", "old pass");
  sheet()->submit();
  EXPECT_EQ(sheetError(), "New password must differ from the current one.");
  EXPECT_TRUE(signIns.isEmpty());

  fill("wrong one", "new pass 1", "new pass 1");
  sheet()->submit();
  settle();
  EXPECT_EQ(sheetError(), "Current password is incorrect.");
  // Comparing the whole list also proves that exactly one sign-in was sent.
  EXPECT_EQ(signIns, QStringList{"p03001112222@owner.local wrong one"});
  fill("old pass", "new pass 1", "new pass 1");
  sheet()->submit();
  settle();
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(snackText(), "Password changed.");
  EXPECT_EQ(signIns.last(), "p03001112222@owner.local old pass");
  // A re-authentication keeps the local data.
  EXPECT_EQ(stored("full_name"), "Ali Raza");
}

// The sheet can be gone before the backend answers (closed with Esc while waiting, or the page
// rebuilt by the sign-in): the change succeeded all the same and says so.
TEST_F(ProfileScreenTest, APasswordChangedAfterTheSheetClosedStillSaysSo) {
  bool answer = false;  // the backend answers once the test lets it
  backend_->onSignIn = [&](QString, QString) -> QCoro::Task<AuthSession> {
    while (!answer) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return *backend_->session;
  };
  start();
  backend_->session->user.email = "p03001112222@owner.local";
  go("/settings/profile");
  openSheet();
  fill("old pass", "new pass 1", "new pass 1");
  auto submitting = sheet()->submit();
  settle();
  // A successful change closes the sheet, so its presence here shows that the sign-in is still
  // waiting.
  ASSERT_NE(sheet(), nullptr);
  ui::BottomSheet::closeWith(sheet());
  settle();
  EXPECT_EQ(sheet(), nullptr);
  // Released only after the close has settled, so the answer is certain to find no sheet.
  answer = true;
  ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }, 60000));
  EXPECT_EQ(snackText(), "Password changed.");
}

TEST_F(ProfileScreenTest, WithNoEmailAnywhereThePasswordCannotBeChangedHere) {
  bool signedIn = false;
  // The entries below pass every local check, so the flag shows that the missing address alone
  // stops the change before any sign-in.
  backend_->onSignIn = [&](QString, QString) -> QCoro::Task<AuthSession> {
    signedIn = true;
    co_return *backend_->session;
  };
  open();
  openSheet();
  fill("old pass", "new pass 1", "new pass 1");
  sheet()->submit();
  settle();
  EXPECT_EQ(sheetError(), "This account has no sign-in email, so its password cannot be changed here.");
  EXPECT_FALSE(signedIn);
}
