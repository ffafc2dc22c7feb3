/*
 * Builds the owner's sheets for adding and editing a staff member and carries their answers to the
 * backend or the local row. The show functions create the content, open it in a bottom sheet and
 * tie the sheet's closing to `open_`. From then on a change of role, error or progress is stored
 * in a member first and reaches the widgets through refresh(). Work that waits for the backend
 * holds a QPointer to its sheet and looks at it and at `open_` after resuming, since the user may
 * have closed the sheet meanwhile.
 */
#include "features/staff/StaffSheets.h"

#include "core/crash/CrashReporting.h"
#include "core/input/PkIdentity.h"
#include "core/payments/PaymentFormRules.h"
#include "core/staff/StaffRules.h"
#include "data/staff/StaffAccounts.h"
#include "features/staff/StaffDialogs.h"
#include "features/staff/StaffForm.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ScrollColumn.h"
#include "ui/widgets/ShowSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zanvo::features::staff {

using namespace zanvo::ui;
using zanvo::staff::onlineCallFailure;
using zanvo::staff::roleChoices;
using zanvo::staff::roleHasFreeSeat;

namespace {

const QString kContext = QStringLiteral("ui.salespersons_screen");

// Rethrows the stored failure to get its type back. `online` picks the wording for backend calls;
// something thrown that is not a std::exception falls through the empty catch to the general
// description.
UserFacingError explain(std::exception_ptr failure, bool online) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return online ? onlineCallFailure(e) : describeForUser(e);
  } catch (...) {
  }
  return describeForUser(failure);
}

// The column of a sheet, inside a scroll for windows too short for it; `body` is the column's
// widget, whose height the sheet asks for.
QVBoxLayout* sheetLayout(QWidget* sheet, const QString& title, QWidget** body) {
  // scrollColumn fills `*body`, so it has to run before the lines below that use it.
  auto* lay = scrollColumn(sheet, QMargins(space::xxl, space::xs, space::xxl, space::xxl), space::md, body);
  (*body)->setObjectName("sheetBody");
  auto* heading = makeLabel(title, TextRole::titleLarge, *body);
  heading->setObjectName("sheetTitle");
  heading->setWordWrap(true);
  setTextWeight(heading, QFont::Bold);
  // Comes after the bold weight is set, because the height of the ink depends on the font.
  holdInk(heading);
  lay->addWidget(heading);
  return lay;
}

FormField* makeNameField(const QString& label, QWidget* parent) {
  auto* f = new FormField(label, "person", &zanvo::staff::staffNameError, parent);
  f->edit()->setObjectName("staffName");
  // QLineEdit applies this limit to text set from code as well as to typing.
  f->edit()->setMaxLength(80);
  return f;
}

FormField* makePhoneField(QWidget* parent) {
  auto* f = new FormField(t().staff.phoneForLogin, "phone", &zanvo::staff::staffPhoneError, parent);
  f->edit()->setObjectName("staffPhone");
  // Only a hint for on-screen keyboards; it filters nothing typed on a real one.
  f->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  attachPhoneInput(f->edit());
  return f;
}

// A template because the two sheets share markClosed() but no base class that declares it. With
// `content` as the connection's context, the connection goes away when the content is destroyed.
template <class Sheet>
void trackClose(BottomSheet* sheet, Sheet* content) {
  if (!sheet) return;
  QPointer<Sheet> guard(content);
  QObject::connect(sheet, &BottomSheet::closed, content, [guard] {
    if (guard) guard->markClosed();
  });
}

}  // namespace

// ----- adding -----

AddStaffSheet::AddStaffSheet(std::vector<Salesperson> staff, QWidget* parent) : QWidget(parent), staff_(std::move(staff)) {
  setObjectName("addStaffSheet");
  const auto& s = t().staff;
  auto* lay = sheetLayout(this, s.addNewStaff, &body_);
  auto* note = makeLabel(s.noEmailNeeded, TextRole::bodyMedium, this);
  note->setWordWrap(true);
  setTextColor(note, ColorRole::secondary);
  lay->addWidget(note);

  name_ = makeNameField(s.name, this);
  name_->edit()->setPlaceholderText(s.firstNameEnough);
  lay->addWidget(name_);
  role_ = new RoleField(s.role, this);
  // Runs before roleChanged is connected: refresh() uses the error box and the button, which do
  // not exist yet at this point.
  role_->setChoices(roleChoices(staff_), AppRole::salesperson);
  connect(role_, &RoleField::roleChanged, this, [this] { refresh(); });
  lay->addWidget(role_);
  phone_ = makePhoneField(this);
  phone_->edit()->setPlaceholderText(s.phoneNeededToLogin);
  lay->addWidget(phone_);
  password_ = new FormField(s.password, "lock", &zanvo::staff::staffPasswordError, this);
  password_->edit()->setObjectName("staffPassword");
  password_->edit()->setPlaceholderText(s.minEightChars);
  password_->edit()->setEchoMode(QLineEdit::Password);
  lay->addWidget(password_);

  errorBox_ = new ErrorBox(this);
  lay->addWidget(errorBox_);
  button_ = new BusyButton(s.addStaff, QString(), ColorRole::onPrimary, "filled", this);
  button_->setObjectName("addStaffSubmit");
  connect(button_, &QPushButton::clicked, this, [this] { submit(); });
  lay->addSpacing(space::xs);
  lay->addWidget(button_);
  // Must stay last, as refresh() touches the role field, the error box and the button. It sets the
  // first state, including a disabled button when the preselected role has no free seat.
  refresh();
}

// The height follows the present width, with 320 as the floor: at a width of 280 the body is
// measured for 320, at 600 for 600. Wrapped labels would otherwise ask for a huge height in a very
// narrow widget.
QSize AddStaffSheet::sizeHint() const { return {560, body_->heightForWidth(std::max(width(), 320))}; }

// Puts the members into the widgets, so call it after each change to `error_` or `submitting_`.
// The button needs both a free seat and no call under way.
void AddStaffSheet::refresh() {
  const bool seat = roleHasFreeSeat(role_->role(), staff_);
  role_->setSeatFree(seat);
  errorBox_->setError(error_);
  button_->setBusy(submitting_);
  button_->setEnabled(!submitting_ && seat);
  // The role-taken line and the error box change the body's height, so the sheet has to measure
  // again. During construction the content is not in a sheet yet, hence the null check.
  if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
}

// Runs like a plain function up to the co_await. `submitting_` is set before that point, so a
// second click during the wait ends at the first check.
QCoro::Task<void> AddStaffSheet::submit() {
  if (submitting_ || !roleHasFreeSeat(role_->role(), staff_)) co_return;
  bool valid = name_->validate();
  // validate() stands before `&& valid` so that it runs even after an earlier failure. With a bad
  // name and a bad phone both fields show their message; the other way round the second would be
  // skipped.
  valid = phone_->validate() && valid;
  valid = password_->validate() && valid;
  if (!valid) co_return;
  // Copied out of the fields now, because after the wait the sheet and its fields may be gone
  // while the hand-over dialog still needs them. The dialog gets the normalised phone;
  // createStaffBody gets the text as typed.
  const QString name = name_->text().trimmed();
  const QString phone = normalizePkPhone(phone_->text());
  const QString password = password_->text();
  const QJsonObject body = zanvo::staff::createStaffBody(name_->text(), phone_->text(), password, role_->role());
  QPointer<AddStaffSheet> self(this);
  submitting_ = true;
  error_.reset();
  refresh();

  std::optional<QString> email;
  std::exception_ptr failure;
  try {
    QCoro::Task<std::optional<QString>> creating = createStaffUser(body);
    email = co_await std::move(creating);
  } catch (...) {
    failure = std::current_exception();
  }
  // Two cases count as closed: the widget is destroyed, or it still exists but markClosed() has
  // run. The first test must come first, as `open_` cannot be read through a null pointer.
  const bool open = self && self->open_;
  if (failure) {
    // Reported even when the sheet has closed; only showing the error depends on `open`.
    reportOperationFailure(failure, QString(), kContext);
    if (open) {
      self->error_ = explain(failure, true);
      self->submitting_ = false;
      self->refresh();
    }
    co_return;
  }
  if (!open) co_return;  // closed before the answer: nothing shows
  self->submitting_ = false;
  // Cleared before closing, and everything after closeWith uses local copies only, so nothing
  // below depends on the sheet outliving its closing.
  self->open_ = false;
  BottomSheet::closeWith(self.data());
  if (email) {
    showCredentialsDialog(name, phone, password);
  } else if (auto* host = SnackBarHost::instance()) {
    host->showMessage(zanvo::staff::addedAsStaffMessage(name), SnackKind::success);
  }
}

AddStaffSheet* showAddStaffSheet(std::vector<Salesperson> staff) {
  auto* content = new AddStaffSheet(std::move(staff));
  auto* sheet = showSheet(content, {.maxWidth = 600, .maxHeightFraction = 0.95});
  if (!sheet) return nullptr;
  trackClose(sheet, content);
  // Focus goes to the name only once the sheet is showing, so the owner can type at once.
  content->nameField()->edit()->setFocus();
  return content;
}

// ----- editing -----

EditStaffSheet::EditStaffSheet(Salesperson member, std::vector<Salesperson> staff, QWidget* parent)
    : QWidget(parent), member_(std::move(member)), staff_(std::move(staff)) {
  setObjectName("editStaffSheet");
  const auto& s = t().staff;
  auto* lay = sheetLayout(this, s.editStaff, &body_);

  // The login as stored, not as being edited.
  const QString storedPhone = member_.phone.value_or(QString()).trimmed();
  // The stored phone was trimmed first, so one made only of spaces counts as missing and gives the
  // warning instead of an empty login box.
  if (!storedPhone.isEmpty()) {
    auto* label = makeLabel(s.loginNumber, TextRole::labelLarge, this);
    label->setWordWrap(true);
    lay->addWidget(label);
    auto* login = new CopyableValue(storedPhone, this);
    login->setObjectName("storedLogin");
    lay->addWidget(login);
    auto* hint = makeLabel(s.passwordHiddenHint, TextRole::bodySmall, this);
    hint->setWordWrap(true);
    setTextColor(hint, ColorRole::secondary);
    lay->addWidget(hint);
  } else {
    auto* warn = makeLabel(s.noPhoneCannotLogin, TextRole::bodyMedium, this);
    warn->setObjectName("noPhoneWarning");
    warn->setWordWrap(true);
    setTextColor(warn, ColorRole::warning);
    lay->addWidget(warn);
  }
  reset_ = new BusyButton(s.resetPassword, "lock_reset", ColorRole::primary, "outlined", this);
  reset_->setObjectName("resetPassword");
  connect(reset_, &QPushButton::clicked, this, [this] { resetPassword(); });
  lay->addWidget(reset_);

  name_ = makeNameField(s.fullName, this);
  name_->edit()->setText(member_.fullName);
  lay->addWidget(name_);
  phone_ = makePhoneField(this);
  phone_->edit()->setText(member_.phone.value_or(QString()));
  lay->addWidget(phone_);
  const AppRole current = roleFromString(member_.role);
  role_ = new RoleField(s.role, this);
  // The member's id and present role go along so that the seat this member already holds can be
  // told apart from one held by somebody else. As in the adding sheet, the signal is connected
  // only afterwards.
  role_->setChoices(roleChoices(staff_, member_.id, current), current);
  connect(role_, &RoleField::roleChanged, this, [this] { refresh(); });
  lay->addWidget(role_);

  errorBox_ = new ErrorBox(this);
  lay->addWidget(errorBox_);
  save_ = new BusyButton(s.saveChanges, QString(), ColorRole::onPrimary, "filled", this);
  save_->setObjectName("saveStaff");
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  lay->addSpacing(space::xs);
  lay->addWidget(save_);
  refresh();
}

QSize EditStaffSheet::sizeHint() const { return {560, body_->heightForWidth(std::max(width(), 320))}; }

// Saving and resetting have separate flags, and only saving needs a free seat. If the owner picks
// a taken role, the save button is disabled while the reset button stays usable.
void EditStaffSheet::refresh() {
  const bool seat = roleHasFreeSeat(role_->role(), staff_, member_.id);
  role_->setSeatFree(seat);
  errorBox_->setError(error_);
  save_->setBusy(saving_);
  save_->setEnabled(!saving_ && seat);
  reset_->setBusy(resetting_);
  reset_->setEnabled(!resetting_);
  if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
}

// Returns true once the row is written, and false when a save is running, the role has no seat, a
// field fails, the phone is taken or something throws. In the last two cases the reason is left in
// `error_`.
bool EditStaffSheet::save() {
  if (saving_ || !roleHasFreeSeat(role_->role(), staff_, member_.id)) return false;
  bool valid = name_->validate();
  valid = phone_->validate() && valid;
  if (!valid) return false;
  // The backend keeps one live user per number: a taken number would be refused on upload
  // and the edit lost after "Saved", so it is refused here.
  bool taken = false;
  try {
    taken = phoneUsedByAnotherUser(member_.id, phone_->text().trimmed());
  } catch (const std::exception& e) {
    // A lookup that fails stops the save; it is not read as "number free".
    reportOperationFailure(e, QString(), kContext);
    error_ = describeForUser(e);
    refresh();
    return false;
  }
  if (taken) {
    error_ = formRefusal(t().ui.phoneInUse);
    refresh();
    return false;
  }
  saving_ = true;
  error_.reset();
  refresh();
  bool done = false;
  try {
    updateStaffMember(member_.id, name_->text().trimmed(), phone_->text().trimmed(), role_->role());
    done = true;
  } catch (const std::exception& e) {
    reportOperationFailure(e, QString(), kContext);
    error_ = describeForUser(e);
  }
  saving_ = false;
  // A written row whose sheet is already closed skips this block: nothing is closed or announced,
  // but the result is still true.
  if (done && open_) {
    open_ = false;
    BottomSheet::closeWith(this);
    showSaved();
    return true;
  }
  refresh();
  return done;
}

// The answer comes later through the callback, when the sheet may be closed or destroyed, so both
// are checked before sending. No password in the answer means nothing is sent.
void EditStaffSheet::resetPassword() {
  if (resetting_) return;
  QPointer<EditStaffSheet> self(this);
  askNewPassword([self](std::optional<QString> password) {
    if (!password || !self || !self->open_) return;
    self->sendNewPassword(*password);
  });
}

// Takes the password by value: the coroutine keeps its own copy across the wait, while the
// callback's string is gone by then.
QCoro::Task<void> EditStaffSheet::sendNewPassword(QString password) {
  if (resetting_) co_return;
  QPointer<EditStaffSheet> self(this);
  resetting_ = true;
  error_.reset();
  refresh();
  std::exception_ptr failure;
  try {
    QCoro::Task<void> resetting = resetStaffPassword(zanvo::staff::resetPasswordBody(member_.id, password));
    co_await std::move(resetting);
  } catch (...) {
    failure = std::current_exception();
  }
  // Comes before the check for a closed sheet, so a failed reset is reported even if the owner has
  // left.
  if (failure) reportOperationFailure(failure, QString(), kContext);
  if (!self || !self->open_) co_return;
  self->resetting_ = false;
  if (failure) {
    self->error_ = explain(failure, true);
  } else if (auto* host = SnackBarHost::instance()) {
    host->showMessage(t().staff.passwordReset, SnackKind::success);
  }
  // Clears the ring and shows the error, if there is one. Unlike a save, a reset leaves the sheet
  // open, so unsaved edits in the fields stay.
  self->refresh();
}

EditStaffSheet* showEditStaffSheet(const Salesperson& member, std::vector<Salesperson> staff) {
  auto* content = new EditStaffSheet(member, std::move(staff));
  auto* sheet = showSheet(content, {.maxWidth = 600, .maxHeightFraction = 0.95});
  if (!sheet) return nullptr;
  trackClose(sheet, content);
  return content;
}

}  // namespace zanvo::features::staff
