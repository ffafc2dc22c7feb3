/*
 * Makes the small themed pieces the dashboard panels are put together from. Colours come from
 * surface, tone and text roles, and each widget is created under the parent passed in.
 */
#include "features/dashboard/PanelParts.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTile.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

namespace zanvo::features::dashboard {

using namespace zanvo::ui;

QString chevronName(const QWidget* w) {
  return w->layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right");
}

QFrame* borderedBox(QWidget* parent, const char* name) {
  auto* box = new QFrame(parent);
  box->setObjectName(name);
  setSurface(box, Surface::card);
  return box;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  setSurface(line, Surface::divider);
  return line;
}

// The icon takes half the tile's side plus 2, in whole numbers: a 40 px tile holds a 22 px icon.
QWidget* iconTile(const QString& icon, ColorRole tone, int size, QWidget* parent) {
  return new IconTile(icon, tone, {.side = size, .icon = size / 2 + 2, .radius = 10}, parent);
}

QLabel* pill(const QString& text, ColorRole tone, QWidget* parent) {
  auto* p = makeLabel(text, TextRole::labelSmall, parent);
  setSurface(p, Surface::chip, tone);
  setTextColor(p, tone);
  setTextWeight(p, 600);
  p->setContentsMargins(space::sm, space::xxs, space::sm, space::xxs);
  p->setAlignment(Qt::AlignCenter);
  return p;
}

void fitInk(QLabel* label, int padding) {
  // Polishing first applies the style sheet's font; measured earlier, the metrics could belong to
  // another font. The text is measured once, so a label whose text changes later needs another
  // call.
  label->ensurePolished();
  const QFontMetrics fm(label->font());
  label->setMinimumHeight(std::max(fm.height(), fm.boundingRect(label->text()).height()) + padding);
}

}  // namespace zanvo::features::dashboard
