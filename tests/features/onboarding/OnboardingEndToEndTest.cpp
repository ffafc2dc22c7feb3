// A new shop from "Create new shop" to the dashboard through the real root view, against the
// local backend: the wizard, the setup page with the code the backend issued, the starter
// products with two templates unticked and an own product, and the products arriving by sync.
#include "features/onboarding/AddOwnProductSheet.h"
#include "features/onboarding/FormField.h"
#include "features/onboarding/PostSignupSetupScreen.h"
#include "features/onboarding/SignupWizard.h"
#include "features/onboarding/StarterProductsScreen.h"
#include "support/gui/LocalBackendApp.h"
#include "ui/router/Router.h"
#include "ui/widgets/ErrorViews.h"
#include "ui/widgets/SearchablePickerField.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace zanvo;
using namespace zanvo::features;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

// One value of the local backend's own database, read beside the running server.
QString serverValue(const QString& dataDir, const QString& sql) {
  // Opening can fail and still leave a handle behind, so the close stands outside the `if` and
  // runs either way; on a null handle it does nothing.
  sqlite3* db = nullptr;
  QString out;
  // Opened read-only, so a test query can look at the running server's data but not change it.
  if (sqlite3_open_v2(QString(dataDir + "/backend.db").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    // Only the first column of the first row is read. A failed open, a bad statement, no matching
    // row and a NULL value all come back as an empty string, so a caller that depends on a row has
    // to check for that.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The text belongs to the statement and dies with it, which is why it is copied into `out`
    // first. An unfinalized statement would also keep the close below from succeeding.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// The tests share one path: `start` brings up the backend and the window, `openWizard` clicks
// through from the login page, `passStep1` and `fillStep2` enter the data, and the test itself
// presses the button that sends it. That last press is left out of `fillStep2` so that a test can
// change something on the server, or fill in more, just before the sign-up goes out.
class OnboardingE2E : public test::LocalBackendAppTest {
protected:
  // Extra server arguments go straight to the backend process. If it does not start, the assertion
  // leaves this function before `app` is set, so tests call it inside ASSERT_NO_FATAL_FAILURE to
  // stop as well.
  void start(QStringList serverArgs = {}) {
    ASSERT_NO_FATAL_FAILURE(startBackend({.extraArgs = serverArgs}));
    app = &showApp(QSize(1280, 800));
  }

  // Returns null when the button or the wizard does not turn up. It uses EXPECT because ASSERT
  // cannot stand in a function that returns a value, so the caller has to assert on the result.
  SignupWizard* openWizard() {
    EXPECT_TRUE(waitUntil([&] { return app->router().location() == "/login"; }, 600000));
    QPushButton* create = nullptr;
    EXPECT_TRUE(waitUntil(
        [&] {
          // The button is known by its English text, so the app must be showing English. Hidden
          // buttons are passed over, since a click has to go to the one the user sees.
          for (auto* b : app->findChildren<QPushButton*>())
            if (b->text() == "Create new shop" && b->isVisible()) create = b;
          return create != nullptr;
        },
        5000));
    if (!create) return nullptr;
    QTest::mouseClick(create, Qt::LeftButton);
    SignupWizard* w = nullptr;
    // The search result is stored from inside the condition, so `w` holds the wizard once the wait
    // ends and stays null if time runs out.
    EXPECT_TRUE(waitUntil([&] { return (w = app->findChild<SignupWizard*>()) != nullptr; }, 600000));
    return w;
  }

  // Emptied first, because key clicks add to what the field already holds. Typing through key
  // events also runs the field's own input rules, which setting the text would not show.
  static void type(FormField* f, const QString& text) {
    f->setText(QString());
    QTest::keyClicks(f->input(), text);
  }

  // The e-mail stays empty. Phone and CNIC come from the caller, so each test registers its own;
  // the password is fixed and is used again when a second device signs in.
  void passStep1(SignupWizard* w, const QString& phone, const QString& cnic) {
    type(w->fullNameField(), "Ali Raza");
    type(w->phoneField(), phone);
    type(w->cnicField(), cnic);
    type(w->passwordField(), "Abcdefg1");
    type(w->confirmField(), "Abcdefg1");
    // The phone and CNIC are checked against the server while one types. Pressing the button
    // before the answers are in would only show the "still checking" error and leave the wizard on
    // its first step.
    ASSERT_TRUE(waitUntil([&] { return onboarding::isStep1Valid(w->step1Values()); }, 600000));
    QTest::mouseClick(w->primaryButton(), Qt::LeftButton);
    // Steps count from 0, so 1 is the second page.
    ASSERT_EQ(w->step(), 1);
  }

  void fillStep2(SignupWizard* w) {
    type(w->businessNameField(), "Raza General Store");
    // The type is picked by its stored code rather than its label, so the choice does not hang on
    // the wording or order of the list.
    w->businessTypeBox()->setCurrentIndex(w->businessTypeBox()->findData("general_store"));
    type(w->addressField(), "Main Bazar, Skardu");
    w->cityField()->applyResult(QString("Skardu"));
  }

  // Null until `start` has succeeded; points at the app the base fixture hands out.
  app::PosApp* app = nullptr;
};

TEST_F(OnboardingE2E, NewGeneralStoreLandsOnHomeWithItsStarterProducts) {
  ASSERT_NO_FATAL_FAILURE(start());
  SignupWizard* w = openWizard();
  ASSERT_NE(w, nullptr);
  passStep1(w, "03451234567", "4210112345678");
  fillStep2(w);
  // Referred by someone not on the list.
  QComboBox* referral = w->referralBox();
  // The salespeople arrive after the page has opened, so the test waits until the box is enabled
  // and filled before it looks up a row.
  ASSERT_TRUE(waitUntil([&] { return referral->isEnabled() && referral->count() > 2; }, 600000));
  const int other = referral->findData(QString::fromLatin1(onboarding::kOtherSalesperson));
  referral->setCurrentIndex(other);
  // Changing the index from code does not emit `activated`, which Qt keeps for a choice made by
  // the user. It is emitted by hand so that the note field reacts as it would to a real pick.
  emit referral->activated(other);
  type(w->referralNoteField(), "Uncle Bashir");
  QTest::mouseClick(w->primaryButton(), Qt::LeftButton);

  // The setup page shows the code the backend issued.
  PostSignupSetupScreen* setup = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (setup = app->findChild<PostSignupSetupScreen*>()) != nullptr; }, 60000))
      << app->router().location().toStdString();
  // Read from the server's database, so the page is compared with what was stored and not with its
  // own answer.
  const QString code = serverValue(server.dataDir(), "SELECT business_code FROM shops WHERE business_name = 'Raza General Store'");
  ASSERT_FALSE(code.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return setup->codeCardShown(); }, 600000));
  EXPECT_EQ(setup->findChild<QLabel*>("shopCode")->text(), code);
  EXPECT_EQ(serverValue(server.dataDir(), "SELECT referral_note FROM signup_details"), "Uncle Bashir");

  StarterProductsScreen* starter = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (starter = app->findChild<StarterProductsScreen*>()) != nullptr; }, 600000))
      << app->router().location().toStdString();
  EXPECT_EQ(app->router().stack().size(), 1u);  // the stack was replaced: back never returns here
  ASSERT_TRUE(waitUntil([&] { return starter->bodyState() == "picker"; }, 600000)) << starter->bodyState().toStdString();
  // A copy of the templates ticked at the start. The toggles below leave it unchanged, so it can
  // still serve for the count.
  const QStringList all = QStringList(starter->ticked().begin(), starter->ticked().end());
  // At least four, so that two or more are still ticked after two are taken away.
  ASSERT_GT(all.size(), 3);
  starter->toggleTemplate(all[0]);
  starter->toggleTemplate(all[1]);
  QTest::mouseClick(starter->addOwnButton(), Qt::LeftButton);
  AddOwnProductSheet* sheet = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (sheet = app->findChild<AddOwnProductSheet*>()) != nullptr; }, 600000));
  type(sheet->nameField(), "Desi Ghee Special");
  type(sheet->priceField(), "950");
  ASSERT_TRUE(sheet->submit());
  ASSERT_TRUE(waitUntil([&] { return starter->ownProducts().size() == 1; }, 600000));
  // With 10 templates ticked at first, 8 are left to be seeded, and the own product makes 9 in the
  // store and on the server.
  const int seeded = all.size() - 2;
  QTest::mouseClick(starter->mainButton(), Qt::LeftButton);

  ASSERT_TRUE(waitUntil([&] { return app->router().location() == "/home"; }, 600000)) << app->router().location().toStdString();
  // The seeded products come by sync beside the own one written here.
  ASSERT_TRUE(waitUntil(
      [&] { return localStore().get("SELECT COUNT(*) AS n FROM products").integer("n") == seeded + 1; }, 60000))
      << localStore().get("SELECT COUNT(*) AS n FROM products").integer("n");
  // Exactly one: the own product must not come back a second time through sync.
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM products WHERE name = 'Desi Ghee Special'").integer("n"), 1);

  // Another device signing in with the shop code sees them all, the own product uploaded.
  ASSERT_TRUE(waitUntil([&] { return localStore().pendingUploadCount() == 0; }, 600000));
  // The shop code is turned into the e-mail it stands for, which is what the sign-in takes.
  const QString email = server.rpc("resolve_login_identity", {{"p_identifier", code}}).value().toString();
  ASSERT_FALSE(email.isEmpty());
  const auto other2 = server.signIn(email, "Abcdefg1");
  ASSERT_TRUE(other2.ok());
  const QJsonArray products = server.get("/rest/v1/products?select=name", other2.accessToken).json().array();
  EXPECT_EQ(products.size(), seeded + 1);
  bool own = false;
  for (const auto& p : products) own = own || p.toObject().value("name").toString() == "Desi Ghee Special";
  EXPECT_TRUE(own);
}

// Both checks of step 1 pass, and the clash arises only afterwards, so it is the sign-up call
// itself that has to find it and lead back to the phone field.
TEST_F(OnboardingE2E, APhoneRegisteredElsewhereMeanwhileSendsCreateShopBackToStep1) {
  ASSERT_NO_FATAL_FAILURE(start());
  SignupWizard* w = openWizard();
  ASSERT_NE(w, nullptr);
  passStep1(w, "03451234568", "4210112345679");
  fillStep2(w);
  // Someone else registers the same phone after step 1 was checked.
  const auto r = server.function("signup-shop", {{"password", "Other123A"}, {"owner_name", "Other"},
                                                 {"owner_phone", "03451234568"}, {"owner_cnic", "35202-1234567-1"},
                                                 {"business_name", "Other"}, {"business_type", "bakery"}});
  // Without this other shop there would be no clash. Its CNIC and names differ from the wizard's,
  // so the phone is the only thing that collides.
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  QTest::mouseClick(w->primaryButton(), Qt::LeftButton);
  // Both conditions are needed: the wizard is also idle before the call has begun, and then it has
  // no error yet.
  ASSERT_TRUE(waitUntil([&] { return !w->busy() && w->error().has_value(); }, 600000));
  EXPECT_EQ(w->step(), 0);
  EXPECT_EQ(w->error()->message, "This mobile number is already registered. Sign in instead, or use another number.");
  test::drainEvents();
  EXPECT_EQ(w->phoneField()->shownError().value_or(""), "This phone is already registered");
  EXPECT_EQ(app->router().location(), "/onboarding/signup");
}

// With a limit of 1, the shop made directly on the server uses up the allowance and the wizard's
// own attempt is the one refused.
TEST_F(OnboardingE2E, UsedUpSignupsCountDown) {
  ASSERT_NO_FATAL_FAILURE(start({"--signup-limit", "1"}));
  const auto first = server.function("signup-shop", {{"password", "Other123A"}, {"owner_name", "Other"},
                                                     {"owner_phone", "03451234569"}, {"owner_cnic", "35202-1234567-1"},
                                                     {"business_name", "Other"}, {"business_type", "bakery"}});
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  SignupWizard* w = openWizard();
  ASSERT_NE(w, nullptr);
  passStep1(w, "03451234570", "4210112345670");
  fillStep2(w);
  QTest::mouseClick(w->primaryButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !w->busy() && w->error().has_value(); }, 600000));
  // Nothing typed in step 1 is at fault, so the wizard stays on the second page.
  EXPECT_EQ(w->step(), 1);
  EXPECT_EQ(w->error()->message, "Too many attempts from this internet connection.");
  ASSERT_TRUE(w->error()->retryAfter.has_value());
  auto* card = w->findChild<ui::ErrorCard*>("signupError");
  ASSERT_NE(card, nullptr);
  // Only checked to be running: the server decides how long the wait is, and part of it may have
  // passed already.
  EXPECT_GT(card->remainingSeconds(), 0);
}

}  // namespace
