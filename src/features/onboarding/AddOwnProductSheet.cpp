/*
 * Builds a small form for one product and turns its fields into the sheet's result. Both the add
 * button and Enter in the price field go through submit, which validates, packs a map and closes
 * the sheet. The opener passes that result to productFrom to get a typed product back, so the two
 * methods must agree on the map's keys.
 */
#include "features/onboarding/AddOwnProductSheet.h"

#include "features/onboarding/FormField.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Overlay.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

AddOwnProductSheet::AddOwnProductSheet(const QString& initialName, const QStringList& categoryNames, QWidget* parent)
    : QWidget(parent) {
  setObjectName("addOwnProductSheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xxl, space::sm, space::xxl, space::xxl);
  lay->setSpacing(space::md);
  auto* title = makeLabel(t().ui.addOwnProduct, TextRole::titleLarge, this);
  title->setWordWrap(true);
  lay->addWidget(title);

  name_ = new FormField(t().ui.productName, true, "inventory_2", this);
  name_->setObjectName("ownName");
  attachProductNameInput(name_->edit());
  // Setting text from code does not emit textEdited, so a prefilled name shows no error before the
  // user types or submits.
  name_->edit()->setText(initialName);
  name_->setRule([this] { return onboarding::ownNameError(name_->text()); });
  lay->addWidget(name_);

  price_ = new FormField(t().ui.sellingPriceRs, true, "payments", this);
  price_->setObjectName("ownPrice");
  attachMoneyInput(price_->edit());
  price_->setRule([this] { return onboarding::ownPriceError(price_->text()); });
  connect(price_->edit(), &QLineEdit::returnPressed, this, [this] { submit(); });
  lay->addWidget(price_);

  // Without categories the box is not made, category_ stays null and the result has no "category"
  // key.
  if (!categoryNames.isEmpty()) {
    auto* label = makeLabel(t().ui.category, TextRole::bodyMedium, this);
    setTextColor(label, ColorRole::secondary);
    setTextWeight(label, 500);
    lay->addWidget(label);
    category_ = new QComboBox(this);
    category_->setObjectName("ownCategory");
    category_->addItems(categoryNames);
    category_->setCurrentIndex(0);
    lay->addWidget(category_);
  }

  auto* add = new QPushButton(t().ui.add, this);
  add->setObjectName("ownAdd");
  setVariant(add, "filled");
  connect(add, &QPushButton::clicked, this, [this] { submit(); });
  lay->addSpacing(space::sm);
  lay->addWidget(add);

  // The name came from the search: the price is what is missing.
  QLineEdit* first = initialName.trimmed().isEmpty() ? name_->edit() : price_->edit();
  // Focus waits for the next turn of the event loop. Having the field as context drops the call if
  // the field is destroyed first.
  QTimer::singleShot(0, first, [first] { first->setFocus(); });
}

bool AddOwnProductSheet::submit() {
  // The single & is deliberate: && would skip the price when the name is wrong, and only one error
  // would show.
  const bool ok = name_->validate(true) & price_->validate(true);
  if (!ok) return false;
  // A name typed as " Soap " with price "120" gives {"name": "Soap", "price": 120.0}.
  QVariantMap result{{"name", name_->text().trimmed()}, {"price", price_->text().trimmed().toDouble()}};
  if (category_) result.insert("category", category_->currentText());
  BottomSheet::closeWith(this, result);
  return true;
}

// A dismissed sheet's invalid variant converts to an empty map, so the missing name yields
// nullopt. A missing category leaves that member at its default.
std::optional<onboarding::CustomProduct> AddOwnProductSheet::productFrom(const QVariant& result) {
  const QVariantMap m = result.toMap();
  if (!m.contains("name")) return std::nullopt;
  onboarding::CustomProduct p;
  p.name = m.value("name").toString();
  p.price = m.value("price").toDouble();
  if (m.contains("category")) p.category = m.value("category").toString();
  return p;
}

}  // namespace zanvo::features
