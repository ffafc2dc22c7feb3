#include "ui/widgets/ClearLayout.h"

#include <QLayout>
#include <QWidget>

namespace zanvo::ui {

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    } else if (QLayout* inner = item->layout()) {
      clearLayout(inner);
    }
    delete item;
  }
}

void releaseLayoutItems(QLayout* layout) {
  // Deleting a nested layout deletes its own items, never their widgets.
  while (QLayoutItem* item = layout->takeAt(0)) delete item;
}

}  // namespace zanvo::ui
