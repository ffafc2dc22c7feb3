#pragma once
// The small pieces the expense screens and sheets repeat (placeholder cards, the amount field,
// the category drop-down, labelled fields) over the shared page frame.
#include "data/expenses/ExpenseRows.h"
#include "ui/theme/Roles.h"
#include "ui/widgets/PageFrame.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zanvo::features::expenses {

// The page frame and header pieces are the shared ones.
using ui::buildPage;
using ui::headerAction;
using ui::PageParts;
using ui::sectionTitle;

// A card with its text centred in the secondary colour.
QWidget* placeholderCard(const QString& text, const char* objectName, QWidget* parent);

// An amount box: "Rs " before it, only digits, "." and "," get in (typed or pasted).
QLineEdit* makeAmountField(QWidget* parent);
// The category choice: "Uncategorised" (no id) first, then the categories with their icons.
// A stored id missing from the list stays chosen, shown as its own item.
void fillCategoryChoice(QComboBox* box, const std::vector<ExpenseCategory>& categories,
                        const std::optional<QString>& chosen);
std::optional<QString> chosenCategory(const QComboBox* box);

// The column of a sheet, inside a scroll area so a short window can still reach its end.
QVBoxLayout* sheetColumn(QWidget* sheet);
// A form's pieces: the delete button of its heading, the error banner under the fields
// (hidden until it has something to say) and the wide save button.
QToolButton* formDeleteButton(QWidget* parent);
QLabel* formErrorBox(QWidget* parent);
QPushButton* formSaveButton(const QString& text, QWidget* parent);

// A labelled field: the label over the field and, under it, a hint and an error line.
struct FieldParts {
  QWidget* box = nullptr;
  QLabel* error = nullptr;
};
FieldParts labelledField(const QString& icon, const QString& label, QWidget* field, const QString& hint,
                         QWidget* parent);

}  // namespace zanvo::features::expenses
