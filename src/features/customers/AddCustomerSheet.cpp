/*
 * Collects a new customer's details and stores them on request. Each field copies its text into
 * one AddCustomerForm as it changes, and save() works from that form, not from the widgets. save()
 * runs the form's checks, then the session check, then createCustomer(); a failure at any step
 * ends up in error_, which refresh() shows. On success it emits added(), closes the sheet and
 * shows the saved notice.
 */
#include "features/customers/AddCustomerSheet.h"

#include "core/crash/CrashReporting.h"
#include "core/input/PkIdentity.h"
#include "core/payments/PaymentFormRules.h"
#include "data/customers/CustomerQueries.h"
#include "data/shared/Session.h"
#include "data/settings/ShopSettings.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CustomerTypeFields.h"
#include "ui/widgets/Overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

// Name and phone are trimmed first, so spaces alone count as missing. The order decides which
// message appears when several checks fail: with no name and a bad phone, only the missing name is
// reported.
std::optional<QString> AddCustomerForm::firstProblem() const {
  if (name.trimmed().isEmpty() || phone.trimmed().isEmpty()) return t().customers.nameAndPhoneRequired;
  if (auto problem = customerPhoneError(phone.trimmed())) return problem;
  if (auto problem = shopNameError(isShop, shopName)) return problem;
  return std::nullopt;
}

std::optional<double> AddCustomerForm::limitValue() const {
  // A blank or unreadable limit (a lone point, "1.2.3") leaves the default to the store.
  return PaymentFormRules::parseAmount(creditLimit);
}

AddCustomerSheet::AddCustomerSheet(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName("addCustomerSheet");
  // The starting customer type follows isWholesalerProvider. It must be set before the type fields
  // are built from it below.
  form_.isShop = container_.read(isWholesalerProvider);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::lg, space::xs, space::lg, space::lg);
  lay->setSpacing(space::sm);
  const auto& c = t().customers;
  auto* title = makeLabel(c.addCustomer, TextRole::titleLarge, this);
  setTextWeight(title, QFont::Bold);
  lay->addWidget(title);
  // The callback uses type_ and, through refresh(), labels and a button created further down, so
  // it may run only after construction. The relayout lets an open sheet adapt to the changed
  // fields; of() can give null, hence the test.
  type_ = new CustomerTypeFields(form_.isShop, [this](bool shop) {
    form_.isShop = shop;
    type_->setShop(shop);
    refresh();
    if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
  }, this);
  // textChanged also fires for text set from code, so the form follows those changes too.
  connect(type_->shopNameField(), &QLineEdit::textChanged, this, [this](const QString& v) { form_.shopName = v; });
  lay->addWidget(type_);

  // Adds a label and its edit to the layout at once, so the order of the calls below is the order
  // on screen.
  auto field = [&](QLabel* label, const QString& name) {
    lay->addWidget(label);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMinimumHeight(40);
    lay->addWidget(edit);
    return edit;
  };
  nameLabel_ = makeLabel(QString(), TextRole::labelLarge, this);
  name_ = field(nameLabel_, "addName");
  attachProductNameInput(name_);
  // textEdited fires for typing but not for setText(), so the correction below does not call this
  // handler again.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString capped = capitaliseWords(text);
    if (capped == text) return;
    // setText() moves the cursor to the end; without restoring it, typing in the middle of a name
    // would jump there.
    const int pos = name_->cursorPosition();
    name_->setText(capped);
    name_->setCursorPosition(pos);
  });
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& v) { form_.name = v; });
  phone_ = field(makeLabel(c.phone, TextRole::labelLarge, this), "addPhone");
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  attachPhoneInput(phone_);
  connect(phone_, &QLineEdit::textChanged, this, [this](const QString& v) { form_.phone = v; });
  limit_ = field(makeLabel(c.creditLimitOptional, TextRole::labelLarge, this), "addLimit");
  limit_->setPlaceholderText(c.creditLimitDefault);
  limit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  attachMoneyInput(limit_);
  connect(limit_, &QLineEdit::textChanged, this, [this](const QString& v) { form_.creditLimit = v; });

  errorText_ = makeLabel(QString(), TextRole::bodyMedium, this);
  errorText_->setObjectName("addError");
  errorText_->setWordWrap(true);
  setTextColor(errorText_, ColorRole::error);
  lay->addWidget(errorText_);
  button_ = new QPushButton(this);
  button_->setObjectName("addSave");
  setVariant(button_, "filled");
  connect(button_, &QPushButton::clicked, this, [this] { save(); });
  lay->addSpacing(space::xs);
  lay->addWidget(button_);
  refresh();
}

QSize AddCustomerSheet::sizeHint() const { return {560, QWidget::sizeHint().height()}; }

void AddCustomerSheet::refresh() {
  nameLabel_->setText(form_.isShop ? t().customers.ownerNameRequired : t().customers.fullNameRequired);
  errorText_->setVisible(error_.has_value());
  errorText_->setText(error_ ? error_->message : QString());
  button_->setEnabled(!saving_);
  button_->setText(saving_ ? t().customers.saving : t().customers.addCustomer);
}

bool AddCustomerSheet::save() {
  // Blocks a second save while one is running, also for callers that do not go through the
  // disabled button.
  if (saving_) return false;
  std::optional<QString> problem = form_.firstProblem();
  const auto& shop = container_.read(currentShopIdProvider);
  // A shop that is still loading or failed to load is treated as no shop.
  const std::optional<QString> shopId = shop.hasValue() ? shop.value() : std::nullopt;
  const std::optional<QString> userId = currentUserId();
  // Reported only when the form itself has no problem, so typing mistakes come first.
  if (!problem && (!shopId || !userId)) problem = t().customers.noActiveSession;
  if (problem) {
    error_ = formRefusal(*problem);
    refresh();
    return false;
  }
  saving_ = true;
  error_.reset();
  refresh();
  // The sheet may be destroyed during the save, so from here members are touched only after
  // testing this pointer. `done` is a local so the outcome can still be returned.
  QPointer<AddCustomerSheet> self(this);
  bool done = false;
  try {
    // A shop name typed before switching back to an individual is not stored. Both ids were
    // checked above before being dereferenced here.
    createCustomer(CreateCustomerArgs{.businessName = form_.isShop ? form_.shopName.trimmed() : QString(),
                                      .creditLimit = form_.limitValue(),
                                      .customerType = form_.isShop ? QStringLiteral("shop") : QStringLiteral("individual"),
                                      .name = form_.name.trimmed(),
                                      .phone = form_.phone.trimmed(),
                                      .shopId = *shopId,
                                      .createdByUserId = *userId});
    done = true;
  } catch (const DuplicateCustomerPhone& taken) {
    // A phone already in use is an ordinary refusal naming the existing customer, so unlike the
    // general case below it is not sent to failure reporting.
    if (self) error_ = formRefusal(t().ui.customerPhoneTaken({.name = taken.existing().name}));
  } catch (const std::exception& e) {
    // Reported even when the sheet is gone; only the message needs it alive.
    reportOperationFailure(e, QString(), QStringLiteral("ui.customers_screen"));
    if (self) error_ = describeForUser(e);
  }
  if (!self) return done;
  saving_ = false;
  if (done) {
    emit added();
    BottomSheet::closeWith(this);
    showSaved();
    return true;
  }
  refresh();
  return false;
}

AddCustomerSheet* showAddCustomerSheet(state::ProviderContainer& container) {
  auto* sheet = new AddCustomerSheet(container);
  BottomSheet::show(sheet, SheetOptions{.maxWidth = 600, .maxHeightFraction = 1.0});
  return sheet;
}

}  // namespace zanvo::features
