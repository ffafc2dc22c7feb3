/*
 * Draws a fixed-size square with an icon label centred in it; a change of icon passes one tone to
 * both the label and the surface, so the two keep matching.
 */
#include "ui/widgets/IconTile.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"

#include <QHBoxLayout>

namespace zanvo::ui {

IconTile::IconTile(const QString& icon, ColorRole tone, IconTileSize size, QWidget* parent) : QFrame(parent) {
  setSurface(this, Surface::tint, tone);
  setRadius(this, size.radius);
  setFixedSize(size.side, size.side);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  icon_ = new IconLabel(icon, tone, size.icon, this);
  l->addWidget(icon_, 0, Qt::AlignCenter);
}

void IconTile::setIcon(const QString& icon, ColorRole tone) {
  icon_->setIcon(icon, tone);
  setSurface(this, Surface::tint, tone);
}

}  // namespace zanvo::ui
