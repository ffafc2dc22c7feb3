#include "features/dashboard/PanelParts.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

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

QWidget* iconTile(const QString& icon, ColorRole tone, int size, QWidget* parent) {
  auto* tile = new QFrame(parent);
  setSurface(tile, Surface::tint, tone);
  setRadius(tile, 10);
  tile->setFixedSize(size, size);
  auto* l = new QHBoxLayout(tile);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(new IconLabel(icon, tone, size / 2 + 2, tile), 0, Qt::AlignCenter);
  return tile;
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
  label->ensurePolished();
  const QFontMetrics fm(label->font());
  label->setMinimumHeight(std::max(fm.height(), fm.boundingRect(label->text()).height()) + padding);
}

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

}  // namespace zanvo::features::dashboard
