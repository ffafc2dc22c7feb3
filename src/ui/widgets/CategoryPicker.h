#pragma once
// The category field of a product form: a searchable picker over the shop's categories by name.
// The picker takes its options once, so the form builds it again when the list or the choice
// changes, in the same place.
#include "data/stock/Category.h"
#include "ui/widgets/SearchablePickerField.h"

#include <optional>
#include <vector>

class QVBoxLayout;

namespace zanvo::ui {

// The category of that name; the first in list order when two share it.
std::optional<QString> categoryIdNamed(const std::vector<Category>& categories, const QString& name);

// A required picker listing `categories`, showing the one with `chosenId`, put in `slot` where
// `old` was (deleted) or added to it when there was none. `args` brings the texts and onChanged.
SearchablePickerField* placeCategoryPicker(QVBoxLayout* slot, SearchablePickerField* old,
                                           const std::vector<Category>& categories,
                                           const std::optional<QString>& chosenId, SearchablePickerField::Args args,
                                           const QString& objectName, QWidget* parent);

}  // namespace zanvo::ui
