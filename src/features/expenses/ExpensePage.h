#pragma once
// The frame the expense screens share: a shell header (a back arrow or the menu corner, the
// title, icon actions at the end) over the page body, and the small pieces the screens and
// sheets repeat (section titles, placeholder cards, the amount field, the category drop-down).
#include "data/expenses/ExpenseModels.h"
#include "ui/theme/Roles.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zanvo::features::expenses {

struct PageParts {
  QLabel* title = nullptr;
  QHBoxLayout* actions = nullptr;
  QVBoxLayout* body = nullptr;  // under the header, no margins
};

// With `onBack` the header starts with a back arrow; without it, with the shell's menu corner
// on narrow windows.
PageParts buildPage(QWidget* page, const QString& title, const char* objectName, std::function<void()> onBack = {});
QToolButton* headerAction(const QString& icon, const QString& tooltip, const char* objectName, QWidget* parent,
                          std::function<void()> onTap);

QLabel* sectionTitle(const QString& text, QWidget* parent);
// A card with its text centred in the secondary colour.
QWidget* placeholderCard(const QString& text, const char* objectName, QWidget* parent);

// An amount box: "Rs " before it, only digits, "." and "," get in (typed or pasted).
QLineEdit* makeAmountField(QWidget* parent);
// The category choice: "Uncategorised" (no id) first, then the categories with their icons.
// A stored id missing from the list stays chosen, shown as its own item.
void fillCategoryChoice(QComboBox* box, const std::vector<ExpenseCategory>& categories,
                        const std::optional<QString>& chosen);
std::optional<QString> chosenCategory(const QComboBox* box);

// A labelled field: the label over the field and, under it, a hint and an error line.
struct FieldParts {
  QWidget* box = nullptr;
  QLabel* error = nullptr;
};
FieldParts labelledField(const QString& icon, const QString& label, QWidget* field, const QString& hint,
                         QWidget* parent);

}  // namespace zanvo::features::expenses
