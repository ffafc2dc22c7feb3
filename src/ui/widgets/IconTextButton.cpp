/*
 * Leaves the QPushButton's own text empty and centres an icon label and a text label between two
 * equal stretches. Since the base class's hints know nothing of these children, both size hints
 * are taken from the inner layout.
 */
#include "ui/widgets/IconTextButton.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zanvo::ui {

IconTextButton::IconTextButton(const QString& icon, ColorRole role, QWidget* parent) : QPushButton(parent), role_(role) {
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(16, 0, 16, 0);
  lay->setSpacing(8);
  lay->addStretch(1);
  icon_ = new IconLabel(icon, role, 20, this);
  // Lets clicks and hovering over the icon reach the button beneath; the text label needs the
  // same.
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  icon_->setVisible(!icon.isEmpty());
  lay->addWidget(icon_);
  text_ = plainLabel({}, this);
  text_->setObjectName("buttonText");
  text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The button's own weight and size: a text role would bring another.
  text_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
  setTextColor(text_, role);
  // Room for the ink of scripts that reach past their advance (Nastaliq).
  text_->setContentsMargins(4, 0, 4, 0);
  lay->addWidget(text_);
  lay->addStretch(1);
}

void IconTextButton::setContent(const QString& text) {
  text_->setText(text);
  // The button's own text is empty, so screen readers need the name set here.
  setAccessibleName(text);
  updateGeometry();
}

void IconTextButton::setIconName(const QString& icon) {
  if (!icon.isEmpty()) icon_->setIcon(icon, role_);
  icon_->setVisible(!icon.isEmpty());
}

QString IconTextButton::content() const { return text_->text(); }

QSize IconTextButton::sizeHint() const {
  const QSize inner = layout()->sizeHint();
  // Content 30 high asks for at least 38, or more if the styled button itself is taller.
  return {inner.width(), std::max(QPushButton::sizeHint().height(), inner.height() + 8)};
}

QSize IconTextButton::minimumSizeHint() const { return {layout()->minimumSize().width(), sizeHint().height()}; }

}  // namespace zanvo::ui
