/*
 * Creates a product from a short form and links it to the vendor in one step. The constructor lays
 * out the fields, subscribes to the categories and ends in the sold-in-sizes state. After that,
 * setWeighed() swaps the unit and size fields, and chooseCategory() keeps the chosen id. save()
 * gathers the form with input(), has it checked, writes it and closes the sheet; a refusal or
 * failure goes to showError() and leaves the form as typed. Changes in height are passed to the
 * surrounding BottomSheet.
 */
#include "features/vendors/QuickAddProductSheet.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "data/shared/Session.h"
#include "data/stock/CatalogueQueries.h"
#include "data/vendors/QuickAddProduct.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CategoryPicker.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ProductTypeSelector.h"
#include "ui/widgets/SearchablePickerField.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// A lone "&" on a button marks a shortcut: the text's own is doubled.
QString createAndLink() { return QString(t().vendors.createAndLink).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// A caption over a field; `caption` may be a required label.
QWidget* captioned(QLabel* caption, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(space::xs);
  caption->setParent(box);
  caption->setWordWrap(true);
  l->addWidget(caption);
  // The field becomes a child of this box, so its parentWidget() is the box. setWeighed() relies
  // on that to hide a field together with its caption.
  field->setParent(box);
  field->setMinimumHeight(44);
  l->addWidget(field);
  return box;
}

// The plain caption, here for unit, size and cost; name and selling price use requiredLabel
// instead.
QLabel* caption(const QString& text) {
  auto* l = makeLabel(text, TextRole::labelMedium);
  setTextColor(l, ColorRole::secondary);
  return l;
}

}  // namespace

QuickAddProductSheet::QuickAddProductSheet(state::ProviderContainer& container, QString vendorId, QWidget* parent)
    : QWidget(parent), container_(container), vendorId_(std::move(vendorId)) {
  setObjectName("quickAddProductSheet");
  QVBoxLayout* lay = vendors::scrollingSheetColumn(this);
  QWidget* body = lay->parentWidget();
  auto* title = makeLabel(t().vendors.newProduct, TextRole::titleLarge, body);
  setTextWeight(title, 700);
  lay->addWidget(title);

  name_ = new QLineEdit;
  name_->setObjectName("quickAddName");
  name_->setAccessibleName(t().vendors.productNameLabel);
  attachProductNameInput(name_);
  lay->addWidget(captioned(requiredLabel(t().vendors.productNameLabel), name_, body));

  // The picker has a layout to itself, so it can be replaced without moving the fields around it.
  categorySlot_ = new QVBoxLayout;
  categorySlot_->setContentsMargins(0, 0, 0, 0);
  lay->addLayout(categorySlot_);

  type_ = new ProductTypeSelector(
      false, [this](bool w) { setWeighed(w); }, t().stock.soldInSizes, t().stock.soldByWeight, body);
  type_->setObjectName("quickAddType");
  lay->addWidget(type_);

  unit_ = new QComboBox;
  unit_->setObjectName("quickAddUnit");
  unit_->addItems(quickAddUnits());
  unit_->setAccessibleName(t().ui.unit);
  unitBox_ = captioned(caption(t().ui.unit), unit_, body);
  lay->addWidget(unitBox_);
  sizeLabel_ = new QLineEdit;
  sizeLabel_->setObjectName("quickAddSizeLabel");
  // Filled in from the start, so input() passes "Default" unless the user changes it.
  sizeLabel_->setText(QStringLiteral("Default"));
  sizeLabel_->setAccessibleName(t().vendors.sizeLabelHint);
  attachSizeLabelInput(sizeLabel_);
  lay->addWidget(captioned(caption(t().vendors.sizeLabelHint), sizeLabel_, body));

  auto* prices = new QHBoxLayout;
  prices->setSpacing(space::md);
  cost_ = new QLineEdit;
  cost_->setObjectName("quickAddCost");
  cost_->setAccessibleName(t().vendors.cost);
  cost_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  attachMoneyInput(cost_);
  prices->addWidget(captioned(caption(t().vendors.cost), cost_, body), 1);
  sell_ = new QLineEdit;
  sell_->setObjectName("quickAddSell");
  sell_->setAccessibleName(t().vendors.sellRequired);
  sell_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  attachMoneyInput(sell_);
  prices->addWidget(captioned(requiredLabel(t().vendors.sellRequired), sell_, body), 1);
  lay->addLayout(prices);

  error_ = makeLabel(QString(), TextRole::bodySmall, body);
  error_->setObjectName("quickAddError");
  error_->setWordWrap(true);
  setTextColor(error_, ColorRole::error);
  error_->hide();
  lay->addWidget(error_);
  save_ = new QPushButton(createAndLink(), body);
  save_->setObjectName("quickAddSave");
  setVariant(save_, "filled");
  save_->setMinimumHeight(48);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  lay->addWidget(save_);

  sub_ = container_.listen(categoriesProvider, [this] { onCategories(); });
  // Called by hand as well, so the picker exists at once and does not wait for the categories to
  // change.
  onCategories();
  if (!category_) rebuildCategoryField();
  // Comes last because it needs the type selector, the unit box and the size field to exist.
  setWeighed(false);
}

QuickAddProductSheet::~QuickAddProductSheet() = default;

void QuickAddProductSheet::onCategories() {
  const auto& v = container_.read(categoriesProvider);
  // Categories that have not loaded count as an empty list; the picker is filled when the
  // subscription reports them.
  std::vector<Category> next = v.hasValue() ? v.value() : std::vector<Category>{};
  // An unchanged list leaves the picker alone. Without a picker the method goes on even if both
  // lists are empty, so that one gets built.
  if (next == categories_ && category_) return;
  categories_ = std::move(next);
  rebuildCategoryField();
}

void QuickAddProductSheet::rebuildCategoryField() {
  SearchablePickerField::Args a;
  a.label = t().vendors.categoryLabel;
  a.emptyMessage = QStringLiteral("No category found.");
  a.searchHint = QStringLiteral("Search category");
  a.onChanged = [this](const QString& name) { chooseCategory(name); };
  // The old picker and the chosen id are handed over together, so the choice outlasts a change in
  // the list.
  category_ = placeCategoryPicker(categorySlot_, category_, categories_, categoryId_, std::move(a),
                                  QStringLiteral("quickAddCategory"), categorySlot_->parentWidget());
}

// The picker reports a name, but the id is what gets kept and saved. Choosing the same category
// again ends here, without a needless rebuild.
void QuickAddProductSheet::chooseCategory(const QString& name) {
  const std::optional<QString> id = categoryIdNamed(categories_, name);
  if (id == categoryId_) return;
  categoryId_ = id;
  // Only the complaint about the category is cleared; one about another field stays until the next
  // save.
  if (error_->text() == t().vendors.pickCategory) showError(QString());  // answered
  rebuildCategoryField();
}

void QuickAddProductSheet::setWeighed(bool weighed) {
  weighed_ = weighed;
  // When the call comes from the selector itself the two already agree, and it is not set again.
  if (type_->soldByWeight() != weighed) type_->setSoldByWeight(weighed);
  unitBox_->setVisible(weighed);
  // Hides the whole captioned box; hiding only the field would leave its caption behind.
  sizeLabel_->parentWidget()->setVisible(!weighed);
  // The form's height has changed. BottomSheet::of may give null, and then there is nothing to lay
  // out again.
  if (auto* s = BottomSheet::of(this)) s->relayout();
}

// Takes the texts as typed, including that of a field now hidden; `weighed` tells which way the
// product is sold.
QuickAddInput QuickAddProductSheet::input() const {
  QuickAddInput in;
  in.name = name_->text();
  in.sizeLabel = sizeLabel_->text();
  in.cost = cost_->text();
  in.sell = sell_->text();
  in.categoryId = categoryId_;
  in.weighed = weighed_;
  // "kg" stands in if the unit box has no current entry.
  in.unit = unit_->currentText().isEmpty() ? QStringLiteral("kg") : unit_->currentText();
  return in;
}

// An empty message hides the label, so it takes no room in the form.
void QuickAddProductSheet::showError(const QString& message) {
  error_->setText(message);
  error_->setVisible(!message.isEmpty());
  if (auto* s = BottomSheet::of(this)) s->relayout();
}

// Returns true only when the product was written; a refusal, a failure or a save already running
// gives false.
bool QuickAddProductSheet::save() {
  if (saving_) return false;
  const QuickAddInput in = input();
  const auto& shop = container_.read(currentShopIdProvider);
  const std::optional<QString> shopId = shop.hasValue() && shop.value() ? std::optional(*shop.value()) : std::nullopt;
  // shopId is dereferenced further down without another test, so a missing shop has to be refused
  // here.
  if (auto refusal = quickAddRefusal(in, shopId.has_value())) {
    showError(*refusal);
    return false;
  }
  // Set before the write, so that a second Enter or click cannot create the product twice.
  saving_ = true;
  showError(QString());
  save_->setEnabled(false);
  save_->setText(t().vendors.saving);
  QPointer<QuickAddProductSheet> self(this);
  try {
    quickAddProduct(in, *shopId, vendorId_);
  } catch (const std::exception&) {
    // Reported before the test on `self`, so the failure is recorded even if the sheet is gone.
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.receive_cart_screen"));
    if (!self) return false;
    saving_ = false;
    save_->setEnabled(true);
    save_->setText(createAndLink());
    showError(describeForUser(std::current_exception()).message);
    return false;
  }
  // saving_ stays true after success, so Enter pressed while the sheet closes does not save again.
  if (self) BottomSheet::closeWith(this);
  return true;
}

// Enter in a line edit is passed up to the sheet, so it saves from there too. save() itself turns
// away a repeat.
void QuickAddProductSheet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    save();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace zanvo::features
