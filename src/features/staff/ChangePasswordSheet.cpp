/*
 * Lays out three masked password fields and runs the change of password as a coroutine. submit()
 * checks what was typed, sets busy_ and awaits changeMyPassword, then either closes the sheet or
 * keeps the failure in error_. The error line and the button are drawn from error_ and busy_ by
 * refresh(), so a change of state shows only after that call. The sheet can close or be destroyed
 * during the wait, so open_ and a QPointer decide whether its members may still be touched.
 */
#include "features/staff/ChangePasswordSheet.h"

#include "core/crash/CrashReporting.h"
#include "core/payments/PaymentFormRules.h"
#include "core/staff/StaffRules.h"
#include "data/staff/StaffAccounts.h"
#include "features/staff/StaffForm.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ShowSheet.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zanvo::features::staff {

using namespace zanvo::ui;

ChangePasswordSheet::ChangePasswordSheet(UserProfile profile, QWidget* parent)
    : QWidget(parent), profile_(std::move(profile)) {
  setObjectName("changePasswordSheet");
  const auto& s = t().settings;
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xxl, space::xs, space::xxl, space::xxl);
  lay->setSpacing(space::xs);
  auto* title = makeLabel(s.changePassword, TextRole::titleLarge, this);
  title->setWordWrap(true);
  setTextWeight(title, QFont::Bold);
  holdInk(title);
  lay->addWidget(title);
  lay->addSpacing(space::sm);
  // Adds label, field and gap to the column in one go, so the order of the calls gives the order
  // on screen and, through the order of creation, the Tab order.
  auto field = [&](const QString& label, const char* objectName) {
    auto* l = makeLabel(label, TextRole::labelLarge, this);
    l->setWordWrap(true);
    holdInk(l);
    lay->addWidget(l);
    auto* e = new QLineEdit(this);
    e->setObjectName(objectName);
    e->setMinimumHeight(40);
    e->setEchoMode(QLineEdit::Password);
    e->addAction(materialIcon("lock", ColorRole::secondary, 20), QLineEdit::LeadingPosition);
    lay->addWidget(e);
    lay->addSpacing(space::sm);
    return e;
  };
  current_ = field(s.currentPassword, "currentPassword");
  new_ = field(s.newPassword, "newPassword");
  // The new password and its confirmation carry the same limit. Qt cuts longer text, pasted text
  // too, so with unequal limits one long password would fail to match itself.
  new_->setMaxLength(72);
  auto* eye = new_->addAction(materialIcon("visibility", ColorRole::secondary, 20), QLineEdit::TrailingPosition);
  eye->setObjectName("revealPasswords");
  // confirm_ is created further down; the lambda reads it through this at the click, when it is
  // set. The current password stays masked whatever the eye shows.
  connect(eye, &QAction::triggered, this, [this, eye] {
    obscure_ = !obscure_;
    const auto mode = obscure_ ? QLineEdit::Password : QLineEdit::Normal;
    new_->setEchoMode(mode);
    confirm_->setEchoMode(mode);
    eye->setIcon(materialIcon(obscure_ ? "visibility" : "visibility_off", ColorRole::secondary, 20));
  });
  confirm_ = field(s.confirmPassword, "confirmPassword");
  confirm_->setMaxLength(72);
  errorLine_ = makeLabel(QString(), TextRole::bodyMedium, this);
  errorLine_->setObjectName("passwordError");
  errorLine_->setWordWrap(true);
  setTextColor(errorLine_, ColorRole::error);
  lay->addWidget(errorLine_);
  button_ = new BusyButton(s.updatePassword, QString(), ColorRole::onPrimary, "filled", this);
  button_->setObjectName("updatePassword");
  // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
  connect(button_, &QPushButton::clicked, this, [this] { submit(); });
  connect(confirm_, &QLineEdit::returnPressed, this, [this] { submit(); });
  lay->addSpacing(space::sm);
  lay->addWidget(button_);
  refresh();
}

// The width equals the maxWidth given to showSheet below, so the two numbers change together; the
// height follows the layout.
QSize ChangePasswordSheet::sizeHint() const { return {520, QWidget::sizeHint().height()}; }

// Showing or hiding the error line changes the height, hence the relayout at the end. The
// constructor calls this before showSheet has the content, so a sheet may not be found.
void ChangePasswordSheet::refresh() {
  errorLine_->setText(error_ ? error_->message : QString());
  holdInk(errorLine_);
  errorLine_->setVisible(error_.has_value());
  button_->setBusy(busy_);
  button_->setEnabled(!busy_);
  if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
}

QCoro::Task<void> ChangePasswordSheet::submit() {
  if (busy_) co_return;
  // Taken as typed: blanks are part of a password.
  const QString current = current_->text();
  const QString next = new_->text();
  const auto plan = zanvo::staff::planPasswordChange(current, next, confirm_->text(), profile_.email, sessionLoginEmail());
  if (plan.problem) {
    error_ = formRefusal(*plan.problem);
    refresh();
    co_return;
  }
  // Taken before the first wait. Afterwards members are reached only through it, while current,
  // next and plan live in the coroutine's own frame.
  QPointer<ChangePasswordSheet> self(this);
  busy_ = true;
  error_.reset();
  refresh();
  // Kept instead of handled in the catch: the report goes out even if the sheet is gone, and the
  // text for the user waits for the check that it is still open.
  std::exception_ptr failure;
  try {
    // A plain sign-in of the same user, never the sign-in that empties the local database.
    QCoro::Task<void> changing = changeMyPassword(plan.email, current, next);
    co_await std::move(changing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) reportOperationFailure(failure, QString(), QStringLiteral("ui.profile_screen"));
  if (!failure) {
    // Said whatever became of the sheet: the sign-in with the new password can rebuild the
    // page under it, which closes it first.
    if (auto* host = SnackBarHost::instance()) host->showMessage(t().settings.passwordChanged, SnackKind::success);
    if (!self || !self->open_) co_return;
    self->busy_ = false;
    self->open_ = false;
    BottomSheet::closeWith(self.data());
    co_return;
  }
  if (!self || !self->open_) co_return;
  self->busy_ = false;
  try {
    // Thrown again to get its type back: standard exceptions get the wording for password changes,
    // anything else the general one.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    self->error_ = zanvo::staff::passwordChangeFailure(e);
  } catch (...) {
    self->error_ = describeForUser(failure);
  }
  self->refresh();
}

ChangePasswordSheet* showChangePasswordSheet(const UserProfile& profile) {
  auto* content = new ChangePasswordSheet(profile);
  auto* sheet = showSheet(content, {.maxWidth = 520, .maxHeightFraction = 0.9});
  if (!sheet) return nullptr;
  QPointer<ChangePasswordSheet> guard(content);
  // Closing clears open_, so a submit() still waiting leaves the content alone even if the widget
  // has not been destroyed yet.
  QObject::connect(sheet, &BottomSheet::closed, content, [guard] {
    if (guard) guard->markClosed();
  });
  content->currentField()->setFocus();
  return content;
}

}  // namespace zanvo::features::staff
