/*
 * Stacks an icon and two centred, wrapping labels in a new widget, which owns them and is itself
 * owned by `parent`; the caller still has to place it.
 */
#include "ui/widgets/EmptyNotice.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zanvo::ui {

QWidget* emptyNotice(const QString& objectName, const QString& icon, const QString& title, const QString& hint,
                     int margin, QWidget* parent, NoticeSize size) {
  const bool compact = size == NoticeSize::compact;
  auto* w = new QWidget(parent);
  w->setObjectName(objectName);
  auto* lay = new QVBoxLayout(w);
  lay->setContentsMargins(margin, margin, margin, margin);
  lay->setSpacing(space::sm);
  lay->addStretch(1);
  lay->addWidget(new IconLabel(icon, ColorRole::muted, compact ? 40 : 48, w), 0, Qt::AlignHCenter);
  auto addText = [&](const QString& text, TextRole role) {
    auto* label = makeLabel(text, role, w);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    lay->addWidget(label);
  };
  addText(title, compact ? TextRole::titleSmall : TextRole::titleMedium);
  addText(hint, TextRole::bodySmall);
  // Spare height is split one part above to two below: of 90 spare pixels, 30 go above the icon
  // and 60 under the hint.
  lay->addStretch(2);
  return w;
}

}  // namespace zanvo::ui
