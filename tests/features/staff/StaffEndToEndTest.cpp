// Staff accounts against the local backend. The owner's device runs the real root view: the
// owner adds a salesperson, hands over the login, sees the row arrive by sync; the salesperson
// signs in on a second device; the owner resets the password and switches them off, and the
// salesperson's device is sent to the account-disabled page. An owner who gave no e-mail at
// sign-up changes their password from the profile page.
#include "core/navigation/Redirect.h"
#include "features/staff/ChangePasswordSheet.h"
#include "features/staff/ProfileScreen.h"
#include "features/staff/SalespersonsScreen.h"
#include "features/staff/StaffForm.h"
#include "features/staff/StaffSheets.h"
#include "i18n/LocaleSettings.h"
#include "support/CrashTestSupport.h"
#include "support/AppDevice.h"
#include "support/TestUtil.h"
#include "support/gui/AppFixture.h"
#include "ui/router/Router.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Switch.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using namespace zanvo::features;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

using AppDevice = test::AppDevice<>;

class StaffE2E : public test::DemoShopTest {
protected:
  void SetUp() override {
    DemoShopTest::SetUp();
    LocaleSettings::instance().setLocale(AppLocale::en);
    prefs = std::make_shared<InMemoryPreferences>();
    setPreferences(prefs);
    reporter = std::make_shared<CrashReporter>();
    ASSERT_TRUE(reporter->start("https://publickey@crash.example.invalid/42", "zanvopos@1.0.0+1", transport));
    setCrashReporter(reporter);
  }
  void TearDown() override {
    app.reset();
    setCrashReporter(std::make_shared<CrashReporter>());
    setPreferences(nullptr);
  }
  void show(AppDevice& device) {
    overrideLanguage(c, AppLanguage::english);
    test::overrideUnlockedAppLock(c, prefs, device.userId());
    feed.setStatus(test::syncedStatus());
    app = test::showPosApp(c, feed, QSize(1280, 800));
  }
  void go(const QString& location) {
    app->router().go(location);
    test::settle();
  }
  template <class W = QWidget>
  W* find(const QString& name) const {
    return app->findChild<W*>(name);
  }
  QString snackText() const {
    auto* h = ui::SnackBarHost::instance();
    return h ? h->currentText() : QString();
  }
  // Where the router would send a device whose user row is the one it holds now.
  static std::optional<QString> redirectOf(test::SyncDevice& device, const QString& path) {
    const Row row = device.store->get("SELECT role, is_active, deleted_at FROM users WHERE id = ?", {device.userId()});
    nav::RedirectInput in;
    in.path = path;
    in.signedIn = true;
    in.userRow = nav::guardRowFromValues(row.value("role"), row.value("is_active"), row.value("deleted_at"));
    in.hasPermission = roleHasPermission;
    return nav::redirectFor(in);
  }

  std::shared_ptr<InMemoryPreferences> prefs;
  std::shared_ptr<test::CapturingTransport> transport = std::make_shared<test::CapturingTransport>();
  std::shared_ptr<CrashReporter> reporter;
  state::ProviderContainer c;
  ui::SyncFeed feed;
  std::unique_ptr<app::PosApp> app;
};

}  // namespace

TEST_F(StaffE2E, TheOwnerAddsResetsAndSwitchesOffASalesperson) {
  auto a = owner<AppDevice>();
  a->install();
  show(*a);
  go("/salespersons");
  auto* screen = find<SalespersonsScreen>("salespersonsScreen");
  ASSERT_NE(screen, nullptr);

  QTest::mouseClick(find<QWidget>("addStaff"), Qt::LeftButton);
  test::settle();
  auto* sheet = app->findChild<features::staff::AddStaffSheet*>();
  ASSERT_NE(sheet, nullptr);
  sheet->nameField()->edit()->setText("Sara Khan");
  sheet->phoneField()->edit()->setText("0092 345 7654321");
  sheet->passwordField()->edit()->setText("Counter 12");
  QTest::mouseClick(sheet->button(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return find<QWidget>("credentialsDialog") != nullptr; }, 600000)) << snackText().toStdString();
  EXPECT_EQ(find<QWidget>("loginPhone")->findChild<QLabel*>("copyableText")->text(), "03457654321");
  EXPECT_EQ(find<QWidget>("loginPassword")->findChild<QLabel*>("copyableText")->text(), "Counter 12");
  QTest::mouseClick(find<QWidget>("credentialsDone"), Qt::LeftButton);
  test::settle();

  // The row arrives by sync.
  QString saraId;
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& s : screen->staff())
      if (s.fullName == "Sara Khan") saraId = s.id;
    return !saraId.isEmpty() && screen->rowFor(saraId) != nullptr;
  }, 20000));

  // The salesperson signs in on a second device with what the dialog showed.
  auto b = device();
  ASSERT_TRUE(b->signIn("03457654321", "Counter 12"));
  EXPECT_EQ(b->userId(), saraId);

  // The owner resets the password: the old one fails, the new one works.
  QTest::mouseClick(screen->rowFor(saraId), Qt::LeftButton, {}, QPoint(8, 8));
  test::settle();
  auto* edit = app->findChild<features::staff::EditStaffSheet*>();
  ASSERT_NE(edit, nullptr);
  edit->sendNewPassword("Fresh pass 7");
  ASSERT_TRUE(waitUntil([&] { return snackText() == "Password reset - give the new one to them."; }, 600000))
      << (edit->lastError() ? edit->lastError()->message.toStdString() : std::string());
  EXPECT_FALSE(server.signIn("03457654321", "Counter 12").ok());
  EXPECT_TRUE(server.signIn("03457654321", "Fresh pass 7").ok());
  ui::BottomSheet::closeWith(edit);
  test::settle();
  ASSERT_TRUE(b->signIn("03457654321", "Fresh pass 7"));  // the reset ended the old session
  EXPECT_FALSE(redirectOf(*b, "/sale/new").has_value());

  // Switched off: the change uploads and the salesperson's device is sent away.
  auto* toggle = screen->rowFor(saraId)->findChild<ui::Switch*>("activeSwitch");
  ASSERT_TRUE(toggle->isChecked());
  QTest::mouseClick(toggle, Qt::LeftButton);
  test::settle();
  ASSERT_TRUE(waitUntil([&] { return a->live->pendingUploadCount() == 0; }, 600000));
  EXPECT_TRUE(waitUntil([&] { return redirectOf(*b, "/sale/new") == QString("/account-disabled"); }, 600000));
}

TEST_F(StaffE2E, AnOwnerWithoutEmailChangesThePasswordFromTheProfile) {
  const auto r = server.function("signup-shop", {{"password", "Secret123"}, {"owner_name", "Hina"},
                                                 {"owner_phone", "03215556666"}, {"owner_cnic", "42101-7654321-2"},
                                                 {"business_name", "Hina Store"}, {"business_type", "grocery"}});
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  auto a = signedIn<AppDevice>("03215556666", "Secret123");
  ASSERT_TRUE(a->store->get("SELECT email FROM users WHERE id = ?", {a->userId()}).text("email").isEmpty());
  a->install();
  show(*a);
  go("/settings/profile");
  ASSERT_NE(find<ProfileScreen>("profileScreen"), nullptr);
  ASSERT_TRUE(waitUntil([&] { return find<QWidget>("changePasswordTile") && find<QWidget>("changePasswordTile")->isVisible(); }, 600000));
  QTest::mouseClick(find<QWidget>("changePasswordTile"), Qt::LeftButton);
  test::settle();
  auto* sheet = app->findChild<features::staff::ChangePasswordSheet*>();
  ASSERT_NE(sheet, nullptr);

  sheet->currentField()->setText("Not it 123");
  sheet->newField()->setText("Brand new 9");
  sheet->confirmField()->setText("Brand new 9");
  sheet->submit();
  ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }, 600000));
  ASSERT_TRUE(sheet->error().has_value());
  EXPECT_EQ(sheet->error()->message, "Current password is incorrect.");
  EXPECT_TRUE(transport->sent.isEmpty());

  sheet->currentField()->setText("Secret123");
  sheet->submit();
  ASSERT_TRUE(waitUntil([&] { return app->findChild<features::staff::ChangePasswordSheet*>() == nullptr; }, 600000));
  EXPECT_EQ(snackText(), "Password changed.");
  EXPECT_FALSE(server.signIn("03215556666", "Secret123").ok());
  EXPECT_TRUE(server.signIn("03215556666", "Brand new 9").ok());
  // Still the same user with the same local data.
  EXPECT_FALSE(a->live->getAll("SELECT id FROM users").empty());
}
