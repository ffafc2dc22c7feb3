/*
 * Provides the building blocks of the staff forms: checked text fields, a role chooser, an error
 * banner, a button with a busy state and a value that can be copied. They hold no staff data of
 * their own and store nothing; the form passes in rules, choices and errors and reads the results
 * back. Labels whose text changes follow one order: set the text, call holdInk(), then show or
 * hide, so that tall scripts are not cut.
 */
#include "features/staff/StaffForm.h"

#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/FieldError.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/TextAlign.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features::staff {

using namespace zanvo::ui;

namespace {
QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* l = makeLabel(text, TextRole::labelLarge, parent);
  l->setWordWrap(true);
  holdInk(l);
  return l;
}
}  // namespace

// Raises the minimum height to the taller of the font's line and the text's real ink, plus
// margins. A line of 20 with ink of 26 and margins of 2 and 2 gives 30. Call it after the text,
// font and margins are set, and again when the text changes.
void holdInk(QLabel* label) {
  // An emptied label that already has a minimum goes on, and falls back to the height of a plain
  // line.
  if (label->text().isEmpty() && !label->minimumHeight()) return;  // icons and empty lines
  // A style sheet's font is applied on polishing; measured earlier, the label would report the
  // wrong font.
  label->ensurePolished();
  const QFontMetrics fm(label->font());
  const QMargins m = label->contentsMargins();
  label->setMinimumHeight(std::max(fm.height(), fm.boundingRect(label->text()).height()) + m.top() + m.bottom());
}

FormField::FormField(const QString& label, const QString& icon, Rule rule, QWidget* parent)
    : QWidget(parent), rule_(std::move(rule)) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::xs);
  lay->addWidget(fieldLabel(label, this));
  edit_ = new QLineEdit(this);
  edit_->setMinimumHeight(40);
  if (!icon.isEmpty()) edit_->addAction(materialIcon(icon, ColorRole::secondary, 20), QLineEdit::LeadingPosition);
  lay->addWidget(edit_);
  error_ = addFieldError(lay, this);
  // Checked as the user types once they have typed, and on submit.
  connect(edit_, &QLineEdit::textEdited, this, [this] {
    // textEdited is sent for typing but not for setText(), so a field filled by code shows no
    // message until the user edits it or the form is submitted.
    touched_ = true;
    validate();
  });
}

QString FormField::text() const { return edit_->text(); }

// Runs the rule on the text as typed, untrimmed, and shows or clears the message. Without a rule
// any text passes. What counts is whether the rule returned a message at all, not what it says.
bool FormField::validate() {
  touched_ = true;
  const std::optional<QString> message = rule_ ? rule_(edit_->text()) : std::nullopt;
  error_->setText(message.value_or(QString()));
  holdInk(error_);
  error_->setVisible(message.has_value());
  return !message;
}

// isHidden() and not !isVisible(): a message that is switched on must count even while the window
// around the field is not shown yet.
QString FormField::message() const { return error_->isHidden() ? QString() : error_->text(); }

// Masks the field and adds the eye that toggles it. The echo mode itself is the state, so the icon
// and the masking can't drift apart. Each call adds another eye, so call it once per field.
void FormField::addRevealButton() {
  edit_->setEchoMode(QLineEdit::Password);
  auto* eye = edit_->addAction(materialIcon("visibility", ColorRole::secondary, 20), QLineEdit::TrailingPosition);
  eye->setObjectName("revealPassword");
  connect(eye, &QAction::triggered, this, [this, eye] {
    const bool show = edit_->echoMode() == QLineEdit::Password;
    edit_->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    eye->setIcon(materialIcon(show ? "visibility_off" : "visibility", ColorRole::secondary, 20));
  });
}

RoleField::RoleField(const QString& label, QWidget* parent) : QWidget(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::xs);
  auto* head = new QHBoxLayout;
  head->setSpacing(space::xs);
  head->addWidget(new IconLabel("badge", ColorRole::secondary, 18, this));
  head->addWidget(fieldLabel(label, this), 1);
  lay->addLayout(head);
  combo_ = new QComboBox(this);
  combo_->setObjectName("roleField");
  combo_->setMinimumHeight(40);
  lay->addWidget(combo_);
  taken_ = makeLabel(QString(), TextRole::bodySmall, this);
  taken_->setObjectName("roleTaken");
  taken_->setWordWrap(true);
  setTextColor(taken_, ColorRole::error);
  taken_->hide();
  lay->addWidget(taken_);
  // `activated` is sent only for the user's picks, so setChoices() can set the index without
  // announcing a role change.
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= int(choices_.size())) return;  // a cleared choice keeps the role
    role_ = choices_[std::size_t(index)].role;
    emit roleChanged(role_);
  });
}

// Replaces the list and the chosen role together. Row i of the combo box must stay choices_[i],
// because the pick handler turns the index straight into a role.
void RoleField::setChoices(const std::vector<zanvo::staff::RoleChoice>& choices, AppRole chosen) {
  choices_ = choices;
  role_ = chosen;
  // Owned by the combo box, which deletes such a model when the next call replaces it.
  auto* model = new QStandardItemModel(combo_);
  // Stays -1 when `chosen` is not among the choices: the box then shows no selection while role_
  // still holds the role.
  int current = -1;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    auto* item = new QStandardItem(choices[i].label);
    // A disabled choice is listed but can't be picked. It can still be the current one, so a
    // user's present role shows even when it is no longer on offer.
    item->setEnabled(choices[i].enabled);
    if (!choices[i].enabled) item->setForeground(roleColor(ColorRole::muted));
    model->appendRow(item);
    if (choices[i].role == chosen) current = int(i);
  }
  combo_->setModel(model);
  // Needed even for -1, since setModel() selects the first enabled row by itself. With choices A
  // and B and B chosen, this moves the box from row 0 to row 1.
  combo_->setCurrentIndex(current);
}

// The line is made from the current role_, so call this after setChoices() and again after each
// role change.
void RoleField::setSeatFree(bool hasSeat) {
  taken_->setText(hasSeat ? QString() : zanvo::staff::roleTakenLine(role_));
  holdInk(taken_);
  taken_->setVisible(!hasSeat);
}

ErrorBox::ErrorBox(QWidget* parent) : QFrame(parent) {
  setObjectName("staffError");
  setSurface(this, Surface::banner, ColorRole::error);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(space::md, space::sm, space::md, space::sm);
  h->setSpacing(space::sm);
  h->addWidget(new IconLabel("error_outline", ColorRole::error, 20, this), 0, Qt::AlignTop);
  text_ = makeLabel(QString(), TextRole::bodyMedium, this);
  text_->setObjectName("staffErrorText");
  text_->setWordWrap(true);
  setTextColor(text_, ColorRole::error);
  h->addWidget(text_, 1);
  hide();
}

// No error empties and hides the box, so it takes no room in the form's layout.
void ErrorBox::setError(const std::optional<UserFacingError>& error) {
  text_->setText(error ? error->message : QString());
  holdInk(text_);
  setVisible(error.has_value());
}

QString ErrorBox::text() const { return isHidden() ? QString() : text_->text(); }

// The label and icon are kept because setBusy() blanks both and must be able to restore them. The
// spinner is in no layout and is centred by hand.
BusyButton::BusyButton(const QString& label, const QString& icon, ColorRole role, const char* variant, QWidget* parent)
    : IconTextButton(icon, role, parent), label_(label), icon_(icon) {
  setContent(label);
  setVariant(this, variant);
  setMinimumHeight(44);
  setCursor(Qt::PointingHandCursor);
  spinner_ = new Spinner(20, this);
  spinner_->setObjectName("busyRing");
  spinner_->hide();
}

// Swaps the label and icon for the spinner, or back. The enabled state is left alone.
void BusyButton::setBusy(bool busy) {
  busy_ = busy;
  setContent(busy ? QString() : label_);
  // The visible text is empty while busy, so the accessible name keeps telling a screen reader
  // which button this is.
  setAccessibleName(label_);
  setIconName(busy ? QString() : icon_);
  spinner_->setVisible(busy);
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void BusyButton::resizeEvent(QResizeEvent* e) {
  IconTextButton::resizeEvent(e);
  // setBusy() may have run before the button got its final size, so the spinner is centred again
  // here. A button 120 wide with a spinner 20 wide puts it at x = 50.
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

CopyableValue::CopyableValue(const QString& value, QWidget* parent) : QFrame(parent) {
  setObjectName("copyableValue");
  setSurface(this, Surface::field);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(space::md, space::xs, space::xs, space::xs);
  h->setSpacing(space::sm);
  value_ = makeLabel(value, TextRole::titleMedium, this);
  value_->setObjectName("copyableText");
  // On X11, selecting text also fills the primary selection without any copy command, which is why
  // forgetCopiedSecret() looks there as well.
  value_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  value_->setWordWrap(true);
  alignReadingStart(value_);
  h->addWidget(value_, 1);
  auto* copy = new QToolButton(this);
  copy->setObjectName("copyValue");
  copy->setIcon(materialIcon("content_copy", ColorRole::secondary, 20));
  copy->setIconSize({20, 20});
  copy->setFixedSize(40, 40);
  copy->setToolTip(t().staff.copyLogin);
  copy->setAccessibleName(t().staff.copyLogin);
  copy->setCursor(Qt::PointingHandCursor);
  QPointer<CopyableValue> self(this);
  // `value` is captured by copy, so the button puts the whole value on the clipboard whatever part
  // of the label is selected.
  connect(copy, &QToolButton::clicked, this, [self, value] {
    QGuiApplication::clipboard()->setText(value, QClipboard::Clipboard);
    if (!self) return;
    if (auto* host = SnackBarHost::instance()) host->showMessage(t().staff.loginCopied, SnackKind::success);
  });
  h->addWidget(copy, 0, Qt::AlignVCenter);
}

}  // namespace zanvo::features::staff
