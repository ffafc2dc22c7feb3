/*
 * Looks up a category id by exact name and builds the picker that offers the names. The picker
 * deals in names, so categoryIdNamed leads back from a chosen name to its id.
 */
#include "ui/widgets/CategoryPicker.h"

#include <QVBoxLayout>

namespace zanvo::ui {

std::optional<QString> categoryIdNamed(const std::vector<Category>& categories, const QString& name) {
  for (const auto& c : categories)
    if (c.name == name) return c.id;
  return std::nullopt;
}

SearchablePickerField* placeCategoryPicker(QVBoxLayout* slot, SearchablePickerField* old,
                                           const std::vector<Category>& categories,
                                           const std::optional<QString>& chosenId, SearchablePickerField::Args args,
                                           const QString& objectName, QWidget* parent) {
  for (const auto& c : categories) {
    args.options << c.name;
    // A value already set in `args` wins over `chosenId`; an id not in the list leaves the picker
    // without a choice.
    if (chosenId && c.id == *chosenId && !args.initialValue) args.initialValue = c.name;
  }
  args.required = true;
  args.prefixIcon = QStringLiteral("category_outlined");
  auto* next = new SearchablePickerField(std::move(args), parent);
  next->setObjectName(objectName);
  if (old) {
    delete slot->replaceWidget(old, next);  // the old field's layout item is handed back
    // Deleted later, since this call may come from the old field's own signal.
    old->deleteLater();
  } else {
    slot->addWidget(next);
  }
  return next;
}

}  // namespace zanvo::ui
