/*
 * Builds the small parts of a hand-drawn top bar; each function returns a new, styled widget owned
 * by the parent passed in, which the caller still has to put into a layout.
 */
#include "ui/widgets/ScreenBar.h"

#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::ui {

QWidget* screenBar(QWidget* parent, QHBoxLayout** layout) {
  auto* bar = new QWidget(parent);
  setSurface(bar, Surface::raised);
  bar->setMinimumHeight(52);
  // The bar owns this layout; the caller only borrows it through `layout`, which is written
  // unconditionally and so must not be null.
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(space::sm, space::xs, space::sm, space::xs);
  *layout = bl;
  return bar;
}

QToolButton* barButton(const QString& icon, const QString& tip, const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(materialIcon(icon, ColorRole::primary, 22));
  b->setIconSize(QSize(22, 22));
  b->setFixedSize(40, 40);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  return b;
}

QFrame* dividerLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  setSurface(line, Surface::divider);
  line->setFixedHeight(1);
  return line;
}

QWidget* waitingPage(QWidget* parent) {
  auto* waiting = new QWidget(parent);
  auto* wl = new QVBoxLayout(waiting);
  // The alignment keeps the spinner at its own size; without it the layout would stretch it over
  // the page.
  wl->addWidget(new Spinner(32, waiting), 0, Qt::AlignCenter);
  return waiting;
}

}  // namespace zanvo::ui
