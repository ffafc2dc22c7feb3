// The staff list and its sheets in the real root view over a real database: the owner's own
// row, the switch and the deletion, seats in both sheets, the hand-over of a new login (and
// the clipboard after it), the phone check of the edit, the password reset, and a failed add
// that keeps what was typed.
#include "features/counter/CounterFixture.h"
#include "features/staff/SalespersonsScreen.h"
#include "features/staff/StaffDialogs.h"
#include "features/staff/StaffForm.h"
#include "features/staff/StaffSheets.h"
#include "support/gui/LayoutCheck.h"
#include "ui/widgets/Switch.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::features::staff;
using namespace zanvo::test;

namespace {

// The tests put users straight into the local store, open the list for a role and work its rows
// and sheets with real mouse clicks. Results are read from the widgets, the users table and the
// bodies that reach the fake backend function. The two kinds of change take different paths:
// edits, the switch and deletion write the local row at once, while adding a login or resetting a
// password goes through the backend. Rows and sheets are looked up afresh for each step, since a
// write or a close can replace or destroy them, and null then means gone.
class StaffScreensTest : public CounterTest {
protected:
  void open(const QString& role = "owner", QSize size = {1280, 800}) {
    start(role, size);
    go("/salespersons");
  }
  // Writes the row directly, past the rules of the sheets, so a test can set up states they would
  // refuse. The phone is a QVariant so that it can also be null. Call it before open() to have the
  // row in the list from the start.
  static void addUser(const QString& id, const QString& name, const QString& role, QVariant phone, int active) {
    insert("users", {{"id", id}, {"shop_id", "shop1"}, {"role", role}, {"full_name", name}, {"phone", phone},
                     {"is_active", active}});
  }
  SalespersonsScreen* screen() const { return app->findChild<SalespersonsScreen*>(); }
  // Null both when the page is not open and when the list has no such row.
  QWidget* row(const QString& id) const { return screen() ? screen()->rowFor(id) : nullptr; }
  AddStaffSheet* addSheet() const { return app->findChild<AddStaffSheet*>(); }
  EditStaffSheet* editSheet() const { return app->findChild<EditStaffSheet*>(); }
  QWidget* credentials() const { return app->findChild<QWidget*>("credentialsDialog"); }
  // The press lands 8 pixels from the left at half height, (8, 30) on a row 60 high. A list row
  // carries its own switch and delete button, so the press has to hit the row itself for the edit
  // sheet to open. Settling here lets callers check the result immediately; do not use the widget
  // afterwards, as the click may have destroyed it.
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    settle();
  }
  // Whether a choice can be picked is kept on the model's items, since the combo box has no getter
  // for it. The cast relies on the combo box using a QStandardItemModel.
  static std::vector<bool> enabledChoices(RoleField* field) {
    std::vector<bool> out;
    auto* model = qobject_cast<QStandardItemModel*>(field->combo()->model());
    for (int i = 0; i < model->rowCount(); ++i) out.push_back(model->item(i)->isEnabled());
    return out;
  }
  static QStringList choiceTexts(RoleField* field) {
    QStringList out;
    for (int i = 0; i < field->combo()->count(); ++i) out << field->combo()->itemText(i);
    return out;
  }
  // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
  // the signal is sent by hand. Index 0 is Admin, 1 Accountant and 2 Salesperson.
  static void choose(RoleField* field, int index) {
    field->combo()->setCurrentIndex(index);
    emit field->combo()->activated(index);
  }
  // Needs an open add sheet. The text goes in raw, so trimming and phone normalising are left to
  // the sheet.
  void fillAdd(const QString& name, const QString& phone, const QString& password) {
    addSheet()->nameField()->edit()->setText(name);
    addSheet()->phoneField()->edit()->setText(phone);
    addSheet()->passwordField()->edit()->setText(password);
  }
  // The id is bound but the column is spliced in, so it must be a literal. Numbers come back as
  // text, for example "0" for a disabled user.
  static QString users(const QString& id, const char* column) {
    return localStore().get(QStringLiteral("SELECT %1 FROM users WHERE id = ?").arg(column), {id}).text(column);
  }
};

}  // namespace

TEST_F(StaffScreensTest, AShopWithOnlyTheOwnerShowsTheOwnersRowLockedAndInert) {
  open();
  ASSERT_NE(screen(), nullptr);
  ASSERT_EQ(screen()->rowCount(), 1);
  QWidget* me = row("u1");
  ASSERT_NE(me, nullptr);
  EXPECT_NE(me->findChild<QWidget*>("ownerStar"), nullptr);
  EXPECT_EQ(me->findChild<QLabel*>("youBadge")->text(), "You");
  EXPECT_EQ(me->findChild<QLabel*>("staffRole")->text(), "Owner");
  auto* toggle = me->findChild<ui::Switch*>("activeSwitch");
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isChecked());
  // The owner's switch is shown on but cannot be moved, and there is no delete button, so owners
  // cannot shut themselves out from this list.
  EXPECT_FALSE(toggle->isEnabled());
  EXPECT_EQ(me->findChild<QToolButton*>("deleteStaff"), nullptr);
  click(me);
  EXPECT_EQ(editSheet(), nullptr);
  // The owner's own row counts, so a shop without staff does not get the empty state.
  EXPECT_FALSE(find<QWidget>("staffEmpty")->isVisibleTo(screen()));
}

TEST_F(StaffScreensTest, TheSwitchWritesAtOnceAndDeletingAsksFirst) {
  // The empty name is deliberate: the row must fall back to a placeholder.
  addUser("s1", "", "salesperson", "03001234567", 1);
  open();
  ASSERT_EQ(screen()->rowCount(), 2);
  EXPECT_EQ(row("s1")->findChild<QLabel*>("staffName")->text(), "(no name)");
  EXPECT_EQ(row("s1")->findChild<QLabel*>("staffRole")->text(), "Salesperson · 03001234567");
  click(row("s1")->findChild<ui::Switch*>("activeSwitch"));
  // Read right after the click: switching off has no confirmation step, unlike the deletion below.
  EXPECT_EQ(users("s1", "is_active"), "0");
  EXPECT_FALSE(row("s1")->findChild<ui::Switch*>("activeSwitch")->isChecked());

  click(row("s1")->findChild<QToolButton*>("deleteStaff"));
  ASSERT_NE(find<QWidget>("confirmDialog"), nullptr);
  EXPECT_TRUE(find<QLabel>("confirmBody")->text().startsWith("This staff member will no longer be able to log in"));
  click(find<QWidget>("confirmNo"));
  // Declining leaves the row untouched, so the same button can be used again.
  EXPECT_TRUE(users("s1", "deleted_at").isEmpty());
  click(row("s1")->findChild<QToolButton*>("deleteStaff"));
  click(find<QWidget>("confirmYes"));
  // Deletion is a mark: the row stays in the table with deleted_at filled, and the list leaves it
  // out.
  EXPECT_FALSE(users("s1", "deleted_at").isEmpty());
  EXPECT_EQ(snackText(), "Staff member deleted");
  EXPECT_EQ(screen()->rowCount(), 1);
  EXPECT_EQ(row("s1"), nullptr);
}

TEST_F(StaffScreensTest, AnActiveAdminTakesTheAdminSeatInTheAddSheet) {
  addUser("a1", "Adeel", "admin", "03451110001", 1);
  open();
  click(find<QWidget>("addStaff"));
  ASSERT_NE(addSheet(), nullptr);
  EXPECT_EQ(choiceTexts(addSheet()->roleField()), (QStringList{"Admin (seat taken)", "Accountant", "Salesperson"}));
  EXPECT_EQ(enabledChoices(addSheet()->roleField()), (std::vector<bool>{false, true, true}));
  // A new sheet starts on Salesperson, so a taken admin seat does not block adding someone.
  EXPECT_EQ(addSheet()->roleField()->role(), AppRole::salesperson);
  EXPECT_TRUE(addSheet()->button()->isEnabled());
}

TEST_F(StaffScreensTest, TwoActiveAdminsKeepSaveDisabledOnEithersEdit) {
  addUser("a1", "Adeel", "admin", "03451110001", 1);
  // Starts disabled, so that the click on the switch is what creates the second active admin.
  addUser("a2", "Bushra", "admin", "03451110002", 0);
  open();
  click(row("a2")->findChild<ui::Switch*>("activeSwitch"));  // accepted: the switch checks no seats
  ASSERT_EQ(users("a2", "is_active"), "1");
  // Both sheets are tried because each admin is blocked by the other: with a1 open the holder is
  // a2, and the reverse.
  for (const QString id : {"a1", "a2"}) {
    click(row(id));
    ASSERT_NE(editSheet(), nullptr) << id.toStdString();
    // The edit keeps the plain label, without the "(seat taken)" of the add sheet, and explains
    // the conflict in the line below the choice.
    EXPECT_EQ(choiceTexts(editSheet()->roleField())[0], "Admin") << id.toStdString();
    EXPECT_FALSE(editSheet()->saveButton()->isEnabled()) << id.toStdString();
    auto* taken = editSheet()->findChild<QLabel*>("roleTaken");
    EXPECT_TRUE(taken->isVisibleTo(editSheet()));
    EXPECT_EQ(taken->text(), "This shop already has an active Admin. Deactivate them first, or pick a different role.");
    // Another role frees the button.
    choose(editSheet()->roleField(), 1);
    EXPECT_TRUE(editSheet()->saveButton()->isEnabled());
    // Closed before the next round, so that editSheet() cannot find the sheet of the previous
    // person.
    ui::BottomSheet::closeWith(editSheet());
    settle();
  }
}

TEST_F(StaffScreensTest, TheHandOverShowsAfterTheSheetClosedAndTheClipboardForgetsThePassword) {
  std::vector<QJsonObject> bodies;
  backend_->onFunction = [&](QString name, QJsonObject body) -> QCoro::Task<QJsonValue> {
    EXPECT_EQ(name, "create-staff-user");
    bodies.push_back(body);
    // The e-mail in the answer is what leads to the credentials dialog; an answer without it gives
    // only a snack bar message.
    co_return QJsonObject{{"user_id", "n1"}, {"email", "p03001234567@staff.local"}};
  };
  open();
  click(find<QWidget>("addStaff"));
  // Name and phone are cleaned but the password is not: "  Sara  " becomes "Sara", 0092 300
  // 1234567 becomes 03001234567 with 0 in place of 0092, and " secret 1 " keeps its spaces.
  // Trimming it on one side only would hand over a password that does not work.
  fillAdd("  Sara  ", "0092 300 1234567", " secret 1 ");
  click(addSheet()->button());
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].value("phone"), "03001234567");
  EXPECT_EQ(bodies[0].value("password"), " secret 1 ");
  EXPECT_EQ(addSheet(), nullptr);
  ASSERT_NE(credentials(), nullptr);
  EXPECT_EQ(find<QLabel>("credentialsTitle")->text(), "Sara added");
  EXPECT_EQ(find<QWidget>("loginPhone")->findChild<QLabel*>("copyableText")->text(), "03001234567");
  EXPECT_EQ(find<QWidget>("loginPassword")->findChild<QLabel*>("copyableText")->text(), " secret 1 ");
  // No local row: it arrives by sync.
  EXPECT_TRUE(localStore().getAll("SELECT id FROM users WHERE id = 'n1'").empty());

  QClipboard* clipboard = QGuiApplication::clipboard();
  click(find<QWidget>("loginPassword")->findChild<QToolButton*>("copyValue"));
  EXPECT_EQ(clipboard->text(), " secret 1 ");
  EXPECT_EQ(snackText(), "Login copied");
  click(find<QWidget>("credentialsDone"));
  EXPECT_EQ(credentials(), nullptr);
  // Closing the dialog empties the clipboard because it still holds the copied password.
  EXPECT_TRUE(clipboard->text().isEmpty());

  // Something else copied later is left alone.
  forgetCopiedSecret(" secret 1 ");
  clipboard->setText("03001234567");
  // The clipboard is cleared only when its text equals the given secret; here a phone number is
  // compared with another password and stays.
  forgetCopiedSecret("some other password");
  EXPECT_EQ(clipboard->text(), "03001234567");
}

TEST_F(StaffScreensTest, AnAnswerWithoutALoginSaysAddedAndALateAnswerShowsNothing) {
  // Both handlers read this flag by reference: false lets the first answer through at once, true
  // keeps the second one waiting.
  bool held = false;
  backend_->onFunction = [&](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
    while (held) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return QJsonObject{{"user_id", "n1"}};
  };
  open();
  click(find<QWidget>("addStaff"));
  fillAdd("Sara", "03001234567", "12345678");
  click(addSheet()->button());
  EXPECT_EQ(addSheet(), nullptr);
  EXPECT_EQ(credentials(), nullptr);
  EXPECT_EQ(snackText(), "Sara added as staff");

  // Set before the click, as the handler tests it as soon as it is called.
  held = true;
  backend_->onFunction = [&](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
    while (held) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return QJsonObject{{"user_id", "n2"}, {"email", "x@staff.local"}};
  };
  click(find<QWidget>("addStaff"));
  fillAdd("Late", "03011234567", "12345678");
  click(addSheet()->button());
  ASSERT_NE(addSheet(), nullptr);
  EXPECT_TRUE(addSheet()->isSubmitting());
  // The message about Sara has to go first, or the empty check at the end would be reading the
  // earlier add.
  ui::SnackBarHost::instance()->clear();
  ui::BottomSheet::closeWith(addSheet());
  settle();
  held = false;
  // qWait() keeps the event loop running, and 50 ms leaves room for several of the handler's 5 ms
  // polls, so the late answer arrives before the checks.
  QTest::qWait(50);
  settle();
  EXPECT_EQ(credentials(), nullptr);
  // Unlike a password change, which reports its success even after its sheet has closed, a late
  // add says nothing.
  EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(StaffScreensTest, AFailedAddKeepsTheSheetAndEveryField) {
  backend_->onFunction = [](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
    throw EdgeFunctionError("conflict", 409, QJsonObject{{"code", "phone_taken"}});
    // Never reached, but the co_return makes the lambda a coroutine. The exception is then stored
    // in the task and thrown where it is awaited, as with a real failed call, instead of escaping
    // from the call itself.
    co_return QJsonValue();
  };
  open();
  click(find<QWidget>("addStaff"));
  // Field rules first: nothing is sent while one fails.
  fillAdd("   ", "0300", "1234567");
  // All three fields break a rule, a blank name, a four-digit phone and a password of seven
  // characters, and each shows its own message in the same attempt.
  click(addSheet()->button());
  EXPECT_EQ(addSheet()->nameField()->message(), "Required");
  EXPECT_EQ(addSheet()->phoneField()->message(), "Required - they log in with this number");
  EXPECT_EQ(addSheet()->passwordField()->message(), "At least 8 characters");
  fillAdd("Sara", "0300 1234567", "12345678");
  click(addSheet()->button());
  ASSERT_NE(addSheet(), nullptr);
  // The sentence is chosen from the phone_taken code; the exception's own text, "conflict", is not
  // shown.
  EXPECT_EQ(addSheet()->findChild<ErrorBox*>()->text(),
            "This mobile number is already registered. Sign in instead, or use another number.");
  EXPECT_EQ(addSheet()->nameField()->text(), "Sara");
  // The spaced form is still there: the normalised number is not written back into the field, so a
  // retry starts from what was typed.
  EXPECT_EQ(addSheet()->phoneField()->text(), "0300 1234567");
  EXPECT_EQ(addSheet()->passwordField()->text(), "12345678");
  EXPECT_TRUE(addSheet()->button()->isEnabled());
}

TEST_F(StaffScreensTest, TheEditRefusesANumberInUseAndSavesTheNormalisedPhone) {
  // The null phone brings up the warning and leaves no stored login to display.
  addUser("s1", "Bilal", "salesperson", QVariant(), 1);
  addUser("s2", "Hina", "accountant", "03111234567", 0);
  open();
  click(row("s1"));
  ASSERT_NE(editSheet(), nullptr);
  EXPECT_NE(editSheet()->findChild<QLabel*>("noPhoneWarning"), nullptr);
  EXPECT_EQ(editSheet()->findChild<QWidget*>("storedLogin"), nullptr);
  // Saving needs a valid phone all the same.
  EXPECT_FALSE(editSheet()->save());
  EXPECT_EQ(editSheet()->phoneField()->message(), "Required - they log in with this number");
  // The disabled accountant's number is taken.
  editSheet()->phoneField()->edit()->setText("0311-1234567");
  // 0311-1234567 is normalised to 03111234567 before the comparison; compared as typed it would
  // not match the number of s2.
  EXPECT_FALSE(editSheet()->save());
  EXPECT_EQ(editSheet()->findChild<ErrorBox*>()->text(), "Someone in this shop already uses this number.");
  EXPECT_TRUE(users("s1", "phone").isEmpty());
  // The +92 prefix is replaced by 0 and the spaces go, which gives 03451234567, a number nobody
  // else has.
  editSheet()->phoneField()->edit()->setText("+92 345 1234567");
  editSheet()->nameField()->edit()->setText(" Bilal Ahmed ");
  click(editSheet()->saveButton());
  EXPECT_EQ(editSheet(), nullptr);
  EXPECT_EQ(snackText(), "Saved");
  EXPECT_EQ(users("s1", "phone"), "03451234567");
  EXPECT_EQ(users("s1", "full_name"), "Bilal Ahmed");
  // The list shows the saved number without being reopened.
  EXPECT_EQ(row("s1")->findChild<QLabel*>("staffRole")->text(), "Salesperson · 03451234567");
}

TEST_F(StaffScreensTest, TheResetAsksForThePasswordAndSendsItAsTyped) {
  addUser("s1", "Bilal", "salesperson", "03001234567", 1);
  std::vector<QJsonObject> bodies;
  backend_->onFunction = [&](QString name, QJsonObject body) -> QCoro::Task<QJsonValue> {
    EXPECT_EQ(name, "reset-staff-password");
    bodies.push_back(body);
    co_return QJsonObject{{"ok", true}};
  };
  open();
  click(row("s1"));
  EXPECT_EQ(editSheet()->findChild<QWidget*>("storedLogin")->findChild<QLabel*>("copyableText")->text(), "03001234567");
  click(editSheet()->resetButton());
  ASSERT_NE(find<QWidget>("resetPasswordDialog"), nullptr);
  click(find<QWidget>("resetCancel"));
  // Cancel closes only the dialog, so nothing is sent and the edit sheet can ask again.
  EXPECT_TRUE(bodies.empty());
  ASSERT_NE(editSheet(), nullptr);
  click(editSheet()->resetButton());
  // Five characters are too few. The dialog stays open, and its field is reused for the accepted
  // password.
  find<QLineEdit>("newPassword")->setText("short");
  click(find<QWidget>("resetConfirm"));
  ASSERT_NE(find<QWidget>("resetPasswordDialog"), nullptr);  // refused in the dialog
  find<QLineEdit>("newPassword")->setText(" new pass ");
  click(find<QWidget>("resetConfirm"));
  EXPECT_EQ(find<QWidget>("resetPasswordDialog"), nullptr);
  // One body in total proves that neither the cancelled nor the refused attempt reached the
  // backend.
  ASSERT_EQ(bodies.size(), 1u);
  // The whole object is compared, so an extra key or a trimmed password would fail.
  EXPECT_EQ(bodies[0], (QJsonObject{{"user_id", "s1"}, {"password", " new pass "}}));
  EXPECT_EQ(snackText(), "Password reset - give the new one to them.");
  EXPECT_NE(editSheet(), nullptr);  // the sheet stays open
}

TEST_F(StaffScreensTest, AFailedResetIsShownInTheSheetWithTheServersSentence) {
  addUser("s1", "Bilal", "salesperson", "03001234567", 1);
  backend_->onFunction = [](QString, QJsonObject) -> QCoro::Task<QJsonValue> {
    throw EdgeFunctionError("busy", 429, QJsonObject{{"retry_after", 30}});
    co_return QJsonValue();
  };
  open();
  click(row("s1"));
  // Calls the sending step directly, without the dialog, because only the handling of the failure
  // matters here. The task is kept in a local while settle() lets it finish.
  QCoro::Task<void> sending = editSheet()->sendNewPassword("12345678");
  settle();
  EXPECT_EQ(editSheet()->findChild<ErrorBox*>()->text(), "The server is busy right now. Please try again in a moment.");
  // The button has to come back after a failure so that the reset can be tried again from the same
  // sheet.
  EXPECT_TRUE(editSheet()->resetButton()->isEnabled());
}
