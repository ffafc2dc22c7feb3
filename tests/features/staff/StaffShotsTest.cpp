// The staff and profile screens with their sheets and dialogs as a shop sees them, written as
// PNG files into the build folder's screenshots/ to be looked at, and put through the layout
// check in each language at 1280x800 and 800x600.
#include "features/counter/CounterFixture.h"
#include "features/staff/ChangePasswordSheet.h"
#include "features/staff/ProfileScreen.h"
#include "features/staff/SalespersonsScreen.h"
#include "features/staff/StaffDialogs.h"
#include "features/staff/StaffForm.h"
#include "features/staff/StaffSheets.h"
#include "support/gui/LayoutCheck.h"
#include "ui/widgets/ModalOverlay.h"
#include "support/gui/ScreenshotDir.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// Each full test fills the shop with shop(), may set a language, calls start() and then owner(),
// and hands over to everything(), which walks the same round of pages once per window size. Every
// stop on that round goes through shot(), which saves a picture and then checks the live widgets,
// while closeSheets() clears the way for the next stop. The round changes stored users as it goes
// and puts them back, because the second size reads the same database. The two read-only tests
// skip the seeding and loop over the sizes themselves.
class StaffShots : public CounterTest {
protected:
  // Each row stands for a state that everything() needs: a1 is an active admin and so takes the
  // seat, s1 is switched off and gets promoted for a while, and s2 has no phone number.
  void shop() {
    localStore().execute("UPDATE shops SET business_code = 'KK-1042' WHERE id = 'shop1'");
    insert("users", {{"id", "a1"}, {"shop_id", "shop1"}, {"role", "admin"}, {"full_name", "Adeel Hussain"},
                     {"phone", "03451110001"}, {"is_active", 1}});
    insert("users", {{"id", "s1"}, {"shop_id", "shop1"}, {"role", "salesperson"}, {"full_name", "Bilal Ahmed"},
                     {"phone", "03001234567"}, {"is_active", 0}});
    insert("users", {{"id", "s2"}, {"shop_id", "shop1"}, {"role", "salesperson"}, {"full_name", "Sana Tariq"},
                     {"is_active", 1}});
  }
  // The row u1 is not inserted by shop(), and an UPDATE that matches no row changes nothing
  // without an error, so the tests call this after start().
  void owner() {
    localStore().execute("UPDATE users SET phone = '03001112222', email = 'ali@kiryana.pk', cnic = '35202-1234567-1', "
                         "created_at = '2025-01-10T09:00:00.000Z', last_login_at = '2025-02-27T08:00:00.000Z' "
                         "WHERE id = 'u1'");
  }
  // With file false no picture is written and only the layout check runs.
  void shot(const QString& name, bool file = true) {
    settle();
    QTest::qWait(250);  // the page's fade-in
    settle();
    if (auto* h = ui::SnackBarHost::instance()) h->clear();
    if (file) {
      const QImage img = app->grab().toImage();
      // A failed ASSERT leaves only this function: the layout check is skipped for this page, and
      // everything() goes on to the next one.
      ASSERT_FALSE(img.isNull());
      EXPECT_TRUE(img.save(screenshotDir() + "/" + name + ".png")) << name.toStdString();
    }
    const QStringList problems = zanvo::testing::layoutProblems(app.get());
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n" << problems.join("\n").toStdString();
  }
  // Called after each sheet or dialog, since later steps look up widgets with findChild(), which
  // returns a single match and could pick one left open.
  void closeSheets() {
    for (auto* s : app->findChildren<ui::BottomSheet*>()) s->close();
    for (auto* o : app->findChildren<ui::ModalOverlay*>()) o->close();
    settle();
  }
  // Every screen, sheet and dialog in the current language at both sizes.
  void everything(const QString& tag) {
    // The size becomes part of the file name, so the passes do not overwrite each other: the first
    // list picture in English is staff-list-en-1280x800.png.
    for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      const QString sz = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
      app->resize(size);
      go("/salespersons");
      shot("staff-list-" + tag + sz);
      app->findChild<SalespersonsScreen*>()->openAdd();
      shot("staff-add-seat-taken-" + tag + sz);
      {
        // The role choices as the owner opens them: the admin's seat is taken.
        auto* combo = app->findChild<features::staff::AddStaffSheet*>()->roleField()->combo();
        // The open list of a combo box is a window of its own, which a grab of app would not
        // contain, so it is grabbed separately.
        combo->showPopup();
        settle();
        if (QWidget* popup = QApplication::activePopupWidget()) {
          EXPECT_TRUE(popup->grab().toImage().save(screenshotDir() + "/staff-add-role-choices-" + tag + sz + ".png"));
        }
        combo->hidePopup();
      }
      closeSheets();
      // A second admin switched on: the edit sheet says the seat is taken.
      localStore().execute("UPDATE users SET role = 'admin', is_active = 1 WHERE id = 's1'");
      // The edit sheet is filled from the member held by the screen, so the screen has to take in
      // the changed role before staff() is read.
      settle();
      for (const auto& m : app->findChild<SalespersonsScreen*>()->staff())
        if (m.id == "s1") app->findChild<SalespersonsScreen*>()->openEdit(m);
      shot("staff-edit-role-taken-" + tag + sz);
      closeSheets();
      // Back to the values from shop(); otherwise the next size would start with s1 as a second
      // active admin.
      localStore().execute("UPDATE users SET role = 'salesperson', is_active = 0 WHERE id = 's1'");
      settle();
      features::staff::showCredentialsDialog("Sara Khan", "03457654321", "Counter 12");
      shot("staff-credentials-" + tag + sz);
      closeSheets();
      auto* list = app->findChild<SalespersonsScreen*>();
      for (const auto& m : list->staff())
        if (m.id == "s2") list->openEdit(m);
      shot("staff-edit-no-phone-" + tag + sz);
      closeSheets();
      go("/settings/profile");
      shot("profile-editable-" + tag + sz);
      app->findChild<ProfileScreen*>()->openChangePassword();
      settle();
      auto* sheet = app->findChild<features::staff::ChangePasswordSheet*>();
      // Only the new password is filled in, with five characters. The error text is not asserted
      // here, so a wrong message shows only in the picture.
      sheet->newField()->setText("short");
      sheet->submit();
      shot("profile-password-error-" + tag + sz);
      closeSheets();
    }
  }
};

}  // namespace

TEST_F(StaffShots, English) {
  shop();
  start();
  owner();
  everything("en");
}

TEST_F(StaffShots, Urdu) {
  shop();
  // The language is set before start(), so the window is built in it; the direction is checked
  // before any picture is taken.
  setLanguage(AppLanguage::urdu);
  start();
  owner();
  EXPECT_EQ(app->layoutDirection(), Qt::RightToLeft);
  everything("ur");
}

TEST_F(StaffShots, RomanUrdu) {
  shop();
  setLanguage(AppLanguage::romanUrdu);
  start();
  owner();
  everything("ur_Latn");
}

TEST_F(StaffShots, ReadOnlyProfile) {
  // Signed in as a salesperson, the same profile page that the other tests show as editable is
  // pictured in its read-only form.
  start("salesperson");
  for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
    app->resize(size);
    go("/settings/profile");
    shot(QStringLiteral("profile-readonly-en-%1x%2").arg(size.width()).arg(size.height()));
  }
}

TEST_F(StaffShots, ReadOnlyProfileUrdu) {
  setLanguage(AppLanguage::urdu);
  start("salesperson");
  for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
    app->resize(size);
    go("/settings/profile");
    shot(QStringLiteral("profile-readonly-ur-%1x%2").arg(size.width()).arg(size.height()));
  }
}
