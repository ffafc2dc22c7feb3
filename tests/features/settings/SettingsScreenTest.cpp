// The general settings screen in the real root view over a real database: filling once, dirty
// tracking, the leave guard and its dialog (Save leaves only after a stored save), the deals
// switch, the refund limit, clearing old report data, and who reaches the screen.
#include "data/reports/ReportArchiveSizeQueries.h"
#include "features/counter/CounterFixture.h"
#include "features/settings/SettingsScreen.h"
#include "i18n/Strings.h"
#include "ui/shell/ShellPrefs.h"
#include "ui/widgets/ModalOverlay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// Each case sets up the shop1 row, the role or the language, opens the settings route and works
// the widgets by object name. Results are then compared in up to three places: what the widgets
// show, what the screen says of itself (dirty flag, status text), and what a new query finds in
// the local database. Values written before open() are what the form fills from; values written
// after it test what the screen follows live. The input helpers call settle() after acting, so a
// check can follow them directly.
class SettingsScreenTest : public CounterTest {
protected:
  // The row is written before start(), so the form fills from known values and a case can type
  // "Karachi" back to reach the clean state again. It does not touch business_type or
  // refund_window_days, so a case may set those before calling it. The tax columns are set so that
  // a save can be shown to leave them alone.
  void open(const QString& role = "owner") {
    localStore().execute("UPDATE shops SET address_line = 'Shop 4, Saddar', city = 'Karachi', phone = '03001234567', "
                         "tax_mode = 'exclusive', default_tax_rate = 17, tax_label = 'GST' WHERE id = 'shop1'");
    start(role);
    go("/settings");
  }
  SettingsScreen* screen() const { return app->findChild<SettingsScreen*>(); }
  QLineEdit* field(const char* name) const { return find<QLineEdit>(name); }
  void type(const char* name, const QString& text) {
    field(name)->setText(text);
    settle();
  }
  // A missing widget ends only this helper: a fatal assertion returns from the function it stands
  // in, and the calling test runs on to its next line.
  void tap(const QString& name) {
    auto* w = find<QWidget>(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
    settle();
  }
  // Focus goes to the city field first, so Esc is pressed from inside a text field, as by someone
  // in the middle of an edit. It therefore works only while the settings screen is open.
  void back() {
    field("settingsCity")->setFocus();
    pressKey(Qt::Key_Escape);
    settle();
  }
  bool dialogOpen() const { return find<QWidget>("unsavedDialog") != nullptr; }
  // isVisibleTo() asks whether the button would show if the screen did, so the answer depends on
  // the button and the parents between them, not on the window being on show.
  bool saveShown() const { return find<QWidget>("settingsHeaderSave")->isVisibleTo(screen()); }
  // Queries again on each call, so a check after a save sees the stored row. A Row kept in a
  // variable stays as it was when read.
  static Row shop() { return localStore().get("SELECT * FROM shops WHERE id = 'shop1'"); }
};

}  // namespace

TEST_F(SettingsScreenTest, JustFilledIsCleanAndBackGoesHomeWithoutADialog) {
  open();
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(field("settingsBusinessName")->text(), "Karachi Kiryana");
  EXPECT_EQ(field("settingsAddress")->text(), "Shop 4, Saddar");
  EXPECT_EQ(field("settingsCity")->text(), "Karachi");
  EXPECT_EQ(field("settingsPhone")->text(), "03001234567");
  EXPECT_FALSE(screen()->isDirty());
  EXPECT_FALSE(saveShown());
  EXPECT_FALSE(find<QWidget>("settingsBottomBar")->isVisibleTo(screen()));
  // The screen claims the back key even with no edits, so a clean leave also passes through it and
  // not only one that has to ask.
  EXPECT_TRUE(c->read(ui::backHandledByScreenProvider).state());
  back();
  EXPECT_FALSE(dialogOpen());
  EXPECT_EQ(app->router().location(), "/home");
  EXPECT_FALSE(c->read(ui::backHandledByScreenProvider).state());  // released with the screen
}

TEST_F(SettingsScreenTest, EditThenRestoreIsCleanAndLaterRowChangesNeverRefill) {
  open();
  type("settingsCity", "Lahore");
  EXPECT_TRUE(screen()->isDirty());
  EXPECT_TRUE(saveShown());
  // Dirty is a comparison with the filled value, not a mark left by typing: Karachi to Lahore is
  // dirty, and Lahore back to Karachi is clean again.
  type("settingsCity", "Karachi");
  EXPECT_FALSE(screen()->isDirty());
  EXPECT_FALSE(saveShown());
  type("settingsCity", "Karachi ");  // compared exactly as typed
  EXPECT_TRUE(screen()->isDirty());
  // Another device renames the shop and changes its type: the field keeps what the user has,
  // the read-only type follows.
  localStore().execute("UPDATE shops SET business_name = 'From Sync', business_type = 'bakery' WHERE id = 'shop1'");
  settle();
  // Only the city was edited, yet the untouched name is not refilled either: the rule covers the
  // whole form, not just the fields the user changed.
  EXPECT_EQ(field("settingsBusinessName")->text(), "Karachi Kiryana");
  EXPECT_EQ(find<QLabel>("settingsBusinessType")->text(), "Bakery");
}

TEST_F(SettingsScreenTest, CancelKeepsTheEditsAndDiscardGoesHomeLosingThem) {
  open();
  type("settingsBusinessName", "Bismillah Traders");
  back();
  ASSERT_TRUE(dialogOpen());
  tap("unsavedCancel");
  EXPECT_EQ(app->router().location(), "/settings");
  EXPECT_EQ(field("settingsBusinessName")->text(), "Bismillah Traders");
  EXPECT_TRUE(screen()->isDirty());
  // Cancel must not use up the guard: the same edits have to bring the dialog up a second time.
  back();
  ASSERT_TRUE(dialogOpen());
  tap("unsavedDiscard");
  EXPECT_EQ(app->router().location(), "/home");
  EXPECT_EQ(shop().text("business_name"), "Karachi Kiryana");
  // Opening the screen again fills it from the row, which shows that the discarded name survives
  // neither in the database nor in the form.
  go("/settings");
  EXPECT_EQ(field("settingsBusinessName")->text(), "Karachi Kiryana");
}

TEST_F(SettingsScreenTest, DialogSaveLeavesOnlyAfterTheSaveIsStored) {
  open();
  // Three spaces are not an empty string, so this is refused only if the name is trimmed before it
  // is checked.
  type("settingsBusinessName", "   ");
  back();
  tap("unsavedSave");
  // Refused: the screen stays with the edits and says why.
  EXPECT_EQ(app->router().location(), "/settings");
  EXPECT_EQ(field("settingsBusinessName")->text(), "   ");
  EXPECT_TRUE(screen()->isDirty());
  EXPECT_EQ(screen()->statusText(), "Business name is required.");
  EXPECT_TRUE(screen()->statusIsError());
  EXPECT_EQ(shop().text("business_name"), "Karachi Kiryana");

  type("settingsBusinessName", " Bismillah Traders ");
  type("settingsAddress", "    ");
  type("settingsPhone", "0300-7654321");
  // ps_crud is the queue of local changes waiting for upload. Setup may already have put rows
  // there, so the test compares counts before and after instead of expecting a fixed number.
  const qint64 queuedBefore = localStore().get("SELECT COUNT(*) AS n FROM ps_crud").integer("n");
  back();
  tap("unsavedSave");
  EXPECT_EQ(app->router().location(), "/home");
  const Row r = shop();
  EXPECT_EQ(r.text("business_name"), "Bismillah Traders");
  // Four spaces trim to nothing and are stored as NULL, not as an empty string. The same kind of
  // input is refused for the name but allowed for the address.
  EXPECT_TRUE(r.isNull("address_line"));
  EXPECT_EQ(r.text("city"), "Karachi");
  // The dash is dropped on saving: 0300-7654321 is stored as 03007654321.
  EXPECT_EQ(r.text("phone"), "03007654321");
  EXPECT_EQ(r.text("tax_mode"), "exclusive");
  EXPECT_DOUBLE_EQ(r.real("default_tax_rate"), 17);
  EXPECT_EQ(r.text("tax_label"), "GST");
  // Three columns changed but the queue grew by one, so the save must reach the table as a single
  // update and not as one per field.
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM ps_crud").integer("n"), queuedBefore + 1);
}

TEST_F(SettingsScreenTest, SaveButtonStoresAndStaysWithTheTrimmedBaselines) {
  open();
  type("settingsCity", "  Lahore");
  tap("settingsSaveChanges");
  EXPECT_EQ(shop().text("city"), "Lahore");
  EXPECT_EQ(screen()->statusText(), "Saved.");
  EXPECT_FALSE(screen()->statusIsError());
  EXPECT_EQ(field("settingsCity")->text(), "  Lahore");  // left as typed
  // After the save the value to compare with is the stored "Lahore", not the typed "  Lahore". If
  // the untrimmed text had become the baseline, this edit would read as dirty.
  type("settingsCity", "Lahore");
  EXPECT_FALSE(screen()->isDirty());
}

TEST_F(SettingsScreenTest, EmptyNameMessageInTheUsersLanguage) {
  setLanguage(AppLanguage::urdu);
  open();
  type("settingsBusinessName", "");
  screen()->save();
  EXPECT_EQ(screen()->statusText(), t().settings.businessNameRequired);
  // The check against t() alone would also pass if the Urdu table held the English text, so the
  // English wording is ruled out separately.
  EXPECT_NE(screen()->statusText(), "Business name is required.");
  EXPECT_EQ(field("settingsBusinessName")->text(), "");
  EXPECT_TRUE(screen()->isDirty());
}

TEST_F(SettingsScreenTest, ACancelledDealsDialogLeavesTheSwitch) {
  open();
  auto* sw = find<QCheckBox>("dealsSwitch");
  ASSERT_TRUE(sw->isChecked());
  sw->click();
  settle();
  ASSERT_NE(find<QWidget>("confirmDialog"), nullptr);
  tap("confirmNo");
  EXPECT_TRUE(sw->isChecked());
  // Nothing is stored yet and the switch is on, so on is the default. A cancelled dialog must
  // leave the preference absent, not write true.
  EXPECT_FALSE(prefs->getBool("deals_enabled").has_value());
  sw->click();
  settle();
  tap("confirmYes");
  EXPECT_FALSE(sw->isChecked());
  // An empty optional does not equal false, so this passes only when false was really stored.
  EXPECT_EQ(prefs->getBool("deals_enabled"), false);
}

TEST_F(SettingsScreenTest, BusinessTypeDecidesTheLabelAndTheFeaturesSection) {
  // The pharmacy row hides the section first and the next row must bring it back. A null type and
  // an unknown one both read "Not set" and keep the section, so in these cases only pharmacy hides
  // it.
  const struct {
    QVariant type;
    QString label;
    bool features;
  } cases[] = {{"pharmacy", "Pharmacy", false},
               {"kiryana", "Kiryana / Mini-mart", true},
               {"restaurant", "Restaurant", true},
               {QVariant(), "Not set", true},
               {"grocery", "Not set", true}};
  // Opened once, before the loop, so each new type has to reach a screen that is already showing.
  open();
  for (const auto& k : cases) {
    localStore().execute("UPDATE shops SET business_type = ? WHERE id = 'shop1'", {k.type});
    settle();
    EXPECT_EQ(find<QLabel>("settingsBusinessType")->text(), k.label) << k.type.toString().toStdString();
    EXPECT_EQ(find<QWidget>("settingsDeals")->isVisibleTo(screen()), k.features) << k.type.toString().toStdString();
  }
}

TEST_F(SettingsScreenTest, RefundLimitWritesAtOnceAndAForeignValueShowsAsItself) {
  localStore().execute("UPDATE shops SET refund_window_days = 45 WHERE id = 'shop1'");
  open();
  auto* box = find<QComboBox>("refundLimit");
  // Seven standard choices plus one added for the stored 45, which is not among them.
  ASSERT_EQ(box->count(), 8);
  EXPECT_EQ(box->currentText(), "45 days");
  EXPECT_EQ(box->itemText(box->count() - 1), "45 days");  // in its place by size, after 30
  const struct {
    int choice;
    QVariant stored;
  } cases[] = {{-1, QVariant()}, {0, 0}, {7, 7}};
  for (const auto& k : cases) {
    const int i = box->findData(k.choice);
    ASSERT_GE(i, 0);
    box->setCurrentIndex(i);
    // setCurrentIndex() does not emit activated(), which Qt sends only for a choice made by the
    // user, so the test emits it to play that part.
    emit box->activated(i);
    settle();
    const Row r = localStore().get("SELECT refund_window_days AS d FROM shops WHERE id = 'shop1'");
    if (k.stored.isValid()) EXPECT_EQ(r.integerOrNull("d"), k.stored.toLongLong());
    else EXPECT_TRUE(r.isNull("d"));
    // The limit is already stored by now, so it must not count as an unsaved edit or bring up the
    // leave dialog.
    EXPECT_FALSE(screen()->isDirty());
    // Looked up again after the write, so the check also holds if the screen has put a new box in
    // place of the old one.
    box = find<QComboBox>("refundLimit");
    EXPECT_EQ(box->currentData().toInt(), k.choice);
  }
  EXPECT_EQ(box->count(), 7);  // the foreign value is gone once replaced
}

TEST_F(SettingsScreenTest, OldReportDataIsCountedAndCleared) {
  open();
  EXPECT_FALSE(find<QWidget>("settingsStorage")->isVisibleTo(screen()));
  // One sale and one item belong to shop1, which gives the 2 rows in the subtitle. The third row
  // belongs to another shop and must be neither counted nor cleared.
  insert("archived_sales", {{"id", "as1"}, {"shop_id", "shop1"}, {"receipt_number", 1}});
  insert("archived_sale_items", {{"id", "ai1"}, {"shop_id", "shop1"}, {"sale_id", "as1"}});
  insert("archived_sales", {{"id", "as2"}, {"shop_id", "other"}, {"receipt_number", 1}});
  settle();
  ASSERT_TRUE(find<QWidget>("settingsStorage")->isVisibleTo(screen()));
  EXPECT_EQ(find<QWidget>("settingsStorage")->findChild<QLabel*>("rowSubtitle")->text(),
            "2 rows kept on this device so old reports open without the internet");
  tap("clearArchive");
  ASSERT_NE(find<QWidget>("clearArchiveSheet"), nullptr);
  tap("clearArchiveCancel");
  // Both sales, shop1's and the other shop's, are still there after Cancel.
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM archived_sales").integer("n"), 2);
  tap("clearArchive");
  tap("clearArchiveConfirm");
  settle();
  EXPECT_EQ(screen()->statusText(), "Old report data cleared");
  EXPECT_FALSE(find<QWidget>("settingsStorage")->isVisibleTo(screen()));
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM archived_sales").integer("n"), 1);  // the other shop's
}

TEST_F(SettingsScreenTest, AnAccountantLandsOnHome) {
  open("accountant");
  EXPECT_EQ(app->router().location(), "/home");
  EXPECT_EQ(screen(), nullptr);
}

TEST_F(SettingsScreenTest, LogOutWithAnUnsentChangeIsRefusedAndKeepsIt) {
  open();
  type("settingsCity", "Multan");
  tap("settingsSaveChanges");
  const qint64 queuedNow = localStore().get("SELECT COUNT(*) AS n FROM ps_crud").integer("n");
  // The refusal depends on a change waiting in the queue; with an empty one the rest of this test
  // would prove nothing.
  ASSERT_GT(queuedNow, 0);
  // The refusal shows over the dimmed window; read it and close it as the user would.
  tap("settingsLogOut");
  QString refusal;
  auto* notice = find<QWidget>("noticeDialog");
  ASSERT_NE(notice, nullptr);
  for (auto* l : notice->findChildren<QLabel*>()) refusal += l->text() + "\n";
  EXPECT_TRUE(refusal.contains("Not sent yet")) << refusal.toStdString();
  // Closing the notice may delete it. QPointer then turns null, where a plain pointer would
  // dangle, so the check accepts a deleted notice as well as a hidden one.
  const QPointer<QWidget> shownNotice(notice);
  tap("noticeOk");
  EXPECT_TRUE(!shownNotice || !shownNotice->isVisible());
  EXPECT_EQ(app->router().location(), "/settings");
  // The same count means that the refused log-out did not drop the waiting change.
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM ps_crud").integer("n"), queuedNow);
  EXPECT_EQ(shop().text("city"), "Multan");
}
