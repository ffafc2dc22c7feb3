#include "features/onboarding/FormField.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/SearchablePickerField.h"

#include <QAction>
#include <QEvent>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {
constexpr int kStatusSize = 20;

// Nastaliq ink reaches past the font's line height: a one-line message gets the height of its ink.
void fitInk(QLabel* l) {
  l->ensurePolished();
  const QFontMetrics fm(l->font());
  l->setMinimumHeight(l->text().isEmpty() ? 0 : std::max(fm.height(), fm.boundingRect(l->text()).height()));
}
}

FormField::FormField(const QString& label, bool required, const QString& icon, QWidget* parent) : QWidget(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::xs);
  QLabel* title = required ? requiredLabel(label, this) : makeLabel(label, TextRole::bodyMedium, this);
  setTextRole(title, TextRole::bodyMedium);
  setTextColor(title, ColorRole::secondary);
  setTextWeight(title, 500);
  lay->addWidget(title);
  edit_ = new QLineEdit(this);
  if (!icon.isEmpty()) edit_->addAction(materialIcon(icon, ColorRole::secondary, 20), QLineEdit::LeadingPosition);
  edit_->installEventFilter(this);
  lay->addWidget(edit_);
  error_ = makeLabel({}, TextRole::bodySmall, this);
  error_->setWordWrap(true);
  setTextColor(error_, ColorRole::error);
  error_->hide();
  lay->addWidget(error_);
  hint_ = makeLabel({}, TextRole::bodySmall, this);
  hint_->setWordWrap(true);
  hint_->setContentsMargins(space::xs, 0, 0, 0);
  hint_->hide();
  lay->addWidget(hint_);
  connect(edit_, &QLineEdit::textEdited, this, [this] {
    touched_ = true;
    validate();
  });
}

bool FormField::validate(bool force) {
  if (force) touched_ = true;
  const auto message = rule_ ? rule_() : std::nullopt;
  const bool show = touched_ && message.has_value();
  error_->setText(message.value_or(QString()));
  fitInk(error_);
  error_->setVisible(show);
  if (edit_->property("error").toBool() != show) {
    edit_->setProperty("error", show);
    repolish(edit_);
  }
  return !message.has_value();
}

std::optional<QString> FormField::shownError() const {
  if (error_->isHidden()) return std::nullopt;
  return error_->text();
}

void FormField::makeSecret() {
  edit_->setEchoMode(QLineEdit::Password);
  auto* eye = edit_->addAction(materialIcon("visibility", ColorRole::secondary, 20), QLineEdit::TrailingPosition);
  eye->setObjectName("eye");
  connect(eye, &QAction::triggered, this, [this, eye] {
    const bool show = edit_->echoMode() == QLineEdit::Password;
    edit_->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    eye->setIcon(materialIcon(show ? "visibility_off" : "visibility", ColorRole::secondary, 20));
  });
}

void FormField::setStatusSpinner(bool on) {
  if (on && !spinner_) {
    spinner_ = new Spinner(kStatusSize, edit_);
    spinner_->setObjectName("checkSpinner");
  }
  if (spinner_) spinner_->setVisible(on);
  if (on && statusIcon_) statusIcon_->hide();
  placeStatus();
}

void FormField::setStatusIcon(const QString& icon, std::optional<ColorRole> role) {
  if (icon.isEmpty() || !role) {
    if (statusIcon_) statusIcon_->hide();
    return;
  }
  if (!statusIcon_) {
    statusIcon_ = new IconLabel(icon, *role, kStatusSize, edit_);
    statusIcon_->setObjectName("checkStatus");
  } else {
    statusIcon_->setIcon(icon, *role);
  }
  statusIcon_->show();
  placeStatus();
}

void FormField::setHint(const QString& text, std::optional<ColorRole> role) {
  hint_->setText(text);
  fitInk(hint_);
  hint_->setVisible(!text.isEmpty());
  setTextColor(hint_, role.value_or(ColorRole::secondary));
}

void FormField::placeStatus() {
  // Kept clear of the text: the field's right margin leaves room for the status.
  const bool rtl = edit_->layoutDirection() == Qt::RightToLeft;
  const int x = rtl ? 10 : edit_->width() - kStatusSize - 10;
  const int y = (edit_->height() - kStatusSize) / 2;
  if (spinner_) spinner_->move(x, y);
  if (statusIcon_) statusIcon_->move(x, y);
  const bool any = (spinner_ && !spinner_->isHidden()) || (statusIcon_ && !statusIcon_->isHidden());
  edit_->setTextMargins(rtl && any ? kStatusSize + 6 : 0, 0, !rtl && any ? kStatusSize + 6 : 0, 0);
}

bool FormField::eventFilter(QObject* o, QEvent* e) {
  if (o == edit_ && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutDirectionChange)) placeStatus();
  return QWidget::eventFilter(o, e);
}

}  // namespace zanvo::features
