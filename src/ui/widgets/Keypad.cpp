#include "ui/widgets/Keypad.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Theme.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace zanvo::ui {

Keypad::Keypad(const QStringList& keys, const QStringList& special, ColorRole specialTone, QWidget* parent)
    : QWidget(parent) {
  // A number pad reads 1 2 3 from the left in every language, as on a phone or a calculator.
  setLayoutDirection(Qt::LeftToRight);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(space::sm);
  for (int i = 0; i < keys.size(); ++i) {
    const QString key = keys[i];
    auto* b = new QPushButton(key, this);
    b->setObjectName("key_" + key);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(48);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("keypad", true);
    if (special.contains(key)) {
      setSurface(b, Surface::sunken);
      setTextColor(b, specialTone);
    }
    // Digits in the Latin face: the Urdu face's tall line would push them to the key's bottom.
    b->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600; font-family: \"%1\";").arg(kInterFamily));
    connect(b, &QPushButton::clicked, this, [this, key] { emit pressed(key); });
    grid->addWidget(b, i / 3, i % 3);
    buttons_ << b;
  }
}

QPushButton* Keypad::button(const QString& key) const {
  for (auto* b : buttons_)
    if (b->text() == key) return b;
  return nullptr;
}

std::optional<QString> keyForEvent(const QKeyEvent* e, const QString& clearKey) {
  if (e->key() == Qt::Key_Backspace) return QString(kBackspaceKey);
  if (e->key() == Qt::Key_Delete && !clearKey.isEmpty()) return clearKey;
  const QString text = e->text();
  if (text.size() != 1) return std::nullopt;
  const QChar c = text[0];
  if (c.isDigit()) return QString(QChar(u'0' + c.digitValue()));
  if (c == u'.' || c == u',') return QStringLiteral(".");
  return std::nullopt;
}

}  // namespace zanvo::ui
