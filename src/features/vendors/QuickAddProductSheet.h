#pragma once
// The sheet that creates a missing product while receiving from a vendor: a name, a category,
// sold in sizes (one size) or by weight (a unit), cost and selling price. Saving writes the
// product and links it to the vendor; the new product then shows in the receiving grid.
#include "core/vendors/QuickAddProduct.h"
#include "data/stock/Category.h"
#include "platform/state/State.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zanvo::ui {
class ProductTypeSelector;
class SearchablePickerField;
}

namespace zanvo::features {

class QuickAddProductSheet : public QWidget {
  Q_OBJECT
public:
  QuickAddProductSheet(state::ProviderContainer& container, QString vendorId, QWidget* parent = nullptr);
  ~QuickAddProductSheet() override;

  QLineEdit* nameField() const { return name_; }
  ui::SearchablePickerField* categoryField() const { return category_; }
  ui::ProductTypeSelector* typeSelector() const { return type_; }
  QComboBox* unitBox() const { return unit_; }
  QLineEdit* sizeLabelField() const { return sizeLabel_; }
  QLineEdit* costField() const { return cost_; }
  QLineEdit* sellField() const { return sell_; }
  QLabel* errorLine() const { return error_; }
  QPushButton* saveButton() const { return save_; }
  // Chooses the category by its shown name, as the picker does.
  void chooseCategory(const QString& name);
  // Saves and closes, or shows why it cannot (the sheet stays open, nothing written).
  bool save();

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  QuickAddInput input() const;
  void onCategories();
  void rebuildCategoryField();
  void setWeighed(bool weighed);
  void showError(const QString& message);

  state::ProviderContainer& container_;
  QString vendorId_;
  std::vector<Category> categories_;
  std::optional<QString> categoryId_;
  bool weighed_ = false;
  bool saving_ = false;
  state::Subscription sub_;
  QLineEdit* name_;
  QVBoxLayout* categorySlot_;
  ui::SearchablePickerField* category_ = nullptr;
  ui::ProductTypeSelector* type_;
  QWidget* unitBox_;
  QComboBox* unit_;
  QLineEdit* sizeLabel_;
  QLineEdit* cost_;
  QLineEdit* sell_;
  QLabel* error_;
  QPushButton* save_;
};

}  // namespace zanvo::features
