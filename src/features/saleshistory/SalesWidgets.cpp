/*
 * Gives the shared bar and label helpers the spacing and chip surface of the sales screens.
 */
#include "features/saleshistory/SalesWidgets.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ScreenBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace zanvo::features::sales {

using namespace zanvo::ui;

QWidget* topBar(QWidget* parent, QHBoxLayout** layout) {
  // The bar helper fills in *layout, which is used right after, so callers must pass a real
  // pointer.
  auto* bar = screenBar(parent, layout);
  (*layout)->setSpacing(space::xs);
  return bar;
}

QLabel* pill(const QString& text, ColorRole tone, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  setSurface(l, Surface::chip, tone);
  return l;
}

QString backIcon(const QWidget* w) {
  // In a right-to-left layout, back points to the right.
  return w->layoutDirection() == Qt::RightToLeft ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back");
}

}  // namespace zanvo::features::sales
