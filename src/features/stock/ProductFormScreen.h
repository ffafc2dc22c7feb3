/*
 * Declares the page widget that creates a product or edits a stored one; id_ holding a value is
 * what makes it an edit. The form's switches are kept as plain flags beside the widgets, and
 * value() gathers the whole form into one ProductFormValue. The size cards are held in a vector
 * that callers can read but not change. Three subscriptions tie the page to categories, the
 * product and its sizes.
 */
#pragma once
// The product form ("/stock/new", "/stock/:id/edit"): basics, category, type, inventory,
// weighed details or size cards, and Save, which writes everything in one transaction.
// Only "Bring back" of a size and the category sheet write before Save.
#include "data/stock/Category.h"
#include "data/stock/ProductWrites.h"
#include "platform/state/State.h"
#include "ui/screens/ScreenRegistry.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QCheckBox;
class QVBoxLayout;

namespace zanvo::ui {
class ProductTypeSelector;
class SearchablePickerField;
}

namespace zanvo::features::stock {

class LabeledField;
class SizeCard;

// Size cards per row for the width the section has: 3 from 1360, 2 from 900, else 1.
int sizeCardColumns(int width);

class ProductFormScreen : public QWidget {
  Q_OBJECT
public:
  explicit ProductFormScreen(ui::ScreenContext context, QWidget* parent = nullptr);
  ~ProductFormScreen() override;

  // Rests on id_ alone, so it answers the same before and after the product has loaded.
  bool isEdit() const { return id_.has_value(); }
  bool loaded() const { return loaded_; }
  bool notFound() const { return notFound_; }
  bool moreDetails() const { return more_; }
  bool trackStock() const { return track_; }
  bool soldByWeight() const { return weighed_; }
  QString errorText() const;
  ProductFormValue value() const;
  // Hands out the live vector, not a copy: adding or removing a card can invalidate iterators a
  // caller still holds.
  const std::vector<SizeCard*>& cards() const { return cards_; }

  void setMoreDetails(bool on);
  void setTrackStock(bool on);
  void setSoldByWeight(bool on);
  void chooseCategory(const std::optional<QString>& id);
  void addSize();
  void removeSize(int index);
  void restoreSize(int index);
  void openNewCategory();
  void confirmDelete();
  // Checks and writes; true when the form was saved (the page then leaves).
  bool save();

protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void buildBody();
  void hydrate(const Product& p, const std::vector<ProductVariant>& sizes);
  void onCategories();
  void rebuildCategoryField();
  void relayoutCards();
  void refreshVisibility();
  void setError(const QString& message);
  void setSaving(bool on);
  bool validateFields();

  ui::ScreenContext ctx_;
  // Declared after ctx_, so its initializer may read the context. Being a reference, it cannot be
  // reseated, and the container has to outlive the screen.
  state::ProviderContainer& container_;
  std::optional<QString> id_;
  bool loaded_ = false;
  bool notFound_ = false;
  bool more_ = false;
  bool track_ = true;
  bool weighed_ = false;
  bool saving_ = false;
  QString weighedUnit_ = QStringLiteral("kg");
  QString productBarcode_;
  std::optional<QString> categoryId_;
  std::vector<Category> categories_;

  // The widget pointers start as null, so they must not be used before the body that creates them
  // is built.
  QWidget* form_ = nullptr;
  QLabel* notFoundLabel_ = nullptr;
  LabeledField* name_ = nullptr;
  LabeledField* brand_ = nullptr;
  QVBoxLayout* categorySlot_ = nullptr;
  ui::SearchablePickerField* category_ = nullptr;
  QLabel* categoryError_ = nullptr;
  QPushButton* newCategory_ = nullptr;
  ui::ProductTypeSelector* type_ = nullptr;
  QWidget* inventory_ = nullptr;
  QCheckBox* trackSwitch_ = nullptr;
  QLabel* trackHint_ = nullptr;
  QWidget* weighedSection_ = nullptr;
  QComboBox* unit_ = nullptr;
  LabeledField* rate_ = nullptr;
  LabeledField* weighedStock_ = nullptr;
  LabeledField* weighedLow_ = nullptr;
  QWidget* sizesSection_ = nullptr;
  QWidget* sizesGridHost_ = nullptr;
  QGridLayout* sizesGrid_ = nullptr;
  QLabel* noSizes_ = nullptr;
  QPushButton* moreToggle_ = nullptr;
  QLabel* errorBar_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  // Plain pointers that own nothing: a card that is deleted has to leave this vector too, or
  // cards() would hand out a dangling pointer.
  std::vector<SizeCard*> cards_;
  // sizeCardColumns gives 1, 2 or 3, so 0 can only mean that no count has been stored yet.
  int columns_ = 0;

  // Declared last, so C++ destroys the subscriptions before the other fields of this class.
  state::Subscription categoriesSub_;
  state::Subscription productSub_;
  state::Subscription sizesSub_;
};

}  // namespace zanvo::features::stock
