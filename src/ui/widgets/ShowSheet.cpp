/*
 * Puts content on a bottom sheet, or deletes it when no sheet comes back, so the caller has
 * nothing to clean up.
 */
#include "ui/widgets/ShowSheet.h"

namespace zanvo::ui {

BottomSheet* showSheet(QWidget* content, SheetOptions options, std::function<void(const QVariant&)> closed,
                       QWidget* root) {
  auto* sheet = BottomSheet::show(content, options, root);
  if (!sheet) {
    delete content;
    return nullptr;
  }
  if (closed) sheet->onClosed(std::move(closed));
  return sheet;
}

}  // namespace zanvo::ui
