#include "ui/widgets/FitStack.h"

namespace zanvo::ui {

FitStack::FitStack(QWidget* parent) : QStackedWidget(parent) {
  // Never stretched past the page: the column's stretch below takes the spare height.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize FitStack::sizeHint() const {
  const QWidget* page = currentWidget();
  return page ? page->sizeHint() : QSize(0, 0);
}

QSize FitStack::minimumSizeHint() const {
  const QWidget* page = currentWidget();
  return page ? page->minimumSizeHint() : QSize(0, 0);
}

}  // namespace zanvo::ui
