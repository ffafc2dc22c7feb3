/*
 * Builds the small widgets of the sales screens' top bars and picks the back arrow; each widget
 * belongs to the parent passed in.
 */
#include "features/sales/SalesWidgets.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace zanvo::features::sales {

using namespace zanvo::ui;

QToolButton* barButton(const QString& icon, const QString& tip, const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(materialIcon(icon, ColorRole::primary, 22));
  b->setIconSize(QSize(22, 22));
  b->setFixedSize(40, 40);
  b->setToolTip(tip);
  // The button shows an icon without text, so the tip also serves as its name for screen readers.
  b->setAccessibleName(tip);
  return b;
}

// The layout is handed out through the second argument, which must not be null.
QWidget* topBar(QWidget* parent, QHBoxLayout** layout) {
  auto* bar = new QWidget(parent);
  setSurface(bar, Surface::raised);
  bar->setMinimumHeight(52);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(space::sm, space::xs, space::sm, space::xs);
  bl->setSpacing(space::xs);
  *layout = bl;
  return bar;
}

QLabel* pill(const QString& text, ColorRole tone, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  setSurface(l, Surface::chip, tone);
  return l;
}

QString backIcon(const QWidget* w) {
  // Back points to where reading starts, which is the right side in a right-to-left layout.
  return w->layoutDirection() == Qt::RightToLeft ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back");
}

}  // namespace zanvo::features::sales
