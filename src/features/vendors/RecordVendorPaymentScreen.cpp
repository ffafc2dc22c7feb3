/*
 * Takes a payment to a vendor against the vendor's whole balance. form_ holds the amount, notes,
 * method and saving state: typing, the chips and the method buttons write into it, and refresh()
 * turns it and the provider values into what the page shows. save() has form_ check the entry,
 * records the payment, then goes to the vendor's page, or stays and shows the error. The amount
 * field and refresh() call each other: a text change runs refresh(), and refresh() may itself fill
 * in the text.
 */
#include "features/vendors/RecordVendorPaymentScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "core/payments/PaymentFormRules.h"
#include "core/vendors/VendorPaymentRules.h"
#include "data/shared/Session.h"
#include "data/vendors/VendorPayableQueries.h"
#include "data/vendors/VendorQueries.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ScreenBar.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

// vendorId_ is read from ctx_, since ctx has been moved from, so ctx_ must stay declared before
// it. The form and save bar are both built before the first refresh(), which uses widgets from
// each.
RecordVendorPaymentScreen::RecordVendorPaymentScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), vendorId_(ctx_.match.param(QStringLiteral("vendorId"))) {
  PageParts parts = buildPage(this, t().vendors.payVendor, "recordVendorPaymentScreen", [this] {
    if (ctx_.router) ctx_.router->go(routes::vendorDetail(vendorId_));
  });
  stack_ = new QStackedWidget(this);
  stack_->addWidget(waitingPage(stack_));
  // The form becomes page 1, after the waiting page at 0; refresh() selects them by number.
  stack_->addWidget(buildForm());
  parts.body->addWidget(stack_, 1);
  parts.body->addWidget(buildSaveBar());

  state::ProviderContainer& c = *ctx_.container;
  subs_.push_back(c.listen(vendorByIdProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(c.listen(vendorPayableProvider(vendorId_), [this] { refresh(); }));
  // Marks the form's initial method as selected. It needs methods_, which buildForm() has filled
  // by now.
  chooseMethod(form_.method);
  refresh();
}

QScrollArea* RecordVendorPaymentScreen::buildForm() {
  auto* scroll = new QScrollArea(stack_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget(scroll);
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
  col->setSpacing(space::md);
  col->addWidget(buildVendorCard(page));
  buildAmountField(page, col);
  col->addWidget(buildAmountChips(page));

  notes_ = new QLineEdit(page);
  notes_->setObjectName("paymentNotes");
  notes_->setPlaceholderText(t().vendors.notesOptional);
  notes_->setAccessibleName(t().vendors.notesOptional);
  notes_->addAction(materialIcon("notes", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  notes_->setMinimumHeight(44);
  // Notes have no effect on the other widgets, so unlike the amount they need no refresh().
  connect(notes_, &QLineEdit::textChanged, this, [this](const QString& text) { form_.notes = text; });
  col->addWidget(notes_);

  buildMethodButtons(page, col);
  col->addWidget(buildErrorBox(page));
  col->addStretch(1);
  scroll->setWidget(page);
  return scroll;
}

// Creates the labels empty; refresh() fills in name, phone and balance once the vendor is known.
QFrame* RecordVendorPaymentScreen::buildVendorCard(QWidget* page) {
  auto* card = new QFrame(page);
  card->setObjectName("paymentVendorCard");
  setSurface(card, Surface::card);
  auto* cl = new QHBoxLayout(card);
  cl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  auto* who = new QVBoxLayout;
  name_ = makeLabel(QString(), TextRole::titleMedium, card);
  setTextWeight(name_, 700);
  phone_ = makeLabel(QString(), TextRole::bodySmall, card);
  keepLatin(phone_);  // figures alone
  setTextColor(phone_, ColorRole::secondary);
  who->addWidget(name_);
  who->addWidget(phone_);
  cl->addLayout(who, 1);
  auto* owes = new QVBoxLayout;
  auto* youOwe = makeLabel(t().vendors.youOwe, TextRole::bodySmall, card);
  youOwe->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  owedLabel_ = makeLabel(QString(), TextRole::headlineMedium, card);
  owedLabel_->setObjectName("paymentOwed");
  keepLatin(owedLabel_);  // an amount alone
  setTextColor(owedLabel_, ColorRole::error);
  setTextWeight(owedLabel_, 700);
  owes->addWidget(youOwe);
  owes->addWidget(owedLabel_);
  cl->addLayout(owes);
  return card;
}

void RecordVendorPaymentScreen::buildAmountField(QWidget* page, QVBoxLayout* col) {
  auto* amountTitle = makeLabel(t().vendors.amount, TextRole::titleSmall, page);
  setTextWeight(amountTitle, 700);
  col->addWidget(amountTitle);
  amount_ = makeNumberField(true, page);
  amount_->setObjectName("paymentAmount");
  amount_->setPlaceholderText(t().vendors.paymentAmount);
  amount_->setAccessibleName(t().vendors.paymentAmount);
  amount_->addAction(materialIcon("payments", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  amount_->setMinimumHeight(52);
  QFont big = amount_->font();
  big.setPixelSize(20);
  big.setBold(true);
  amount_->setFont(big);
  // Each change, typed or set by code, is stored first and then refreshed, because refresh()
  // decides from form_.amount whether Save is enabled. Setting text while the page is still being
  // built would reach refresh() before the save button exists.
  connect(amount_, &QLineEdit::textChanged, this, [this](const QString& text) {
    form_.amount = text;
    refresh();
  });
  // Enter calls save() directly and so bypasses the disabled state of the button; the checks
  // inside save() have to hold on their own.
  connect(amount_, &QLineEdit::returnPressed, this, [this] { save(); });
  col->addWidget(amount_);
}

// Builds the quick amounts. refresh() hides the whole row when nothing is owed.
QWidget* RecordVendorPaymentScreen::buildAmountChips(QWidget* page) {
  chips_ = new QWidget(page);
  chips_->setObjectName("paymentChips");
  auto* flow = new FlowLayout(chips_);
  auto chip = [this, flow](const QString& text, const char* name, std::function<void()> fill) {
    auto* b = new QPushButton(text, chips_);
    b->setObjectName(name);
    setVariant(b, "chip");
    // The fill function changes only form_.amount. Copying it into the field makes the two agree,
    // and the field's change signal then runs refresh().
    connect(b, &QPushButton::clicked, this, [this, fill] {
      fill();
      amount_->setText(form_.amount);
    });
    flow->addWidget(b);
    return b;
  };
  // The balance is read at the click and not when the chip is made, so a balance that loads or
  // changes later is the one used. The caption stays empty until refresh() writes the amount into
  // it.
  fullChip_ = chip(QString(), "paymentFull", [this] { form_.fillFull(owed()); });
  chip(t().vendors.half, "paymentHalf", [this] { form_.fillHalf(owed()); });
  chip(QStringLiteral("Rs 500"), "payment500", [this] { form_.fill500(); });
  chip(QStringLiteral("Rs 1000"), "payment1000", [this] { form_.fill1000(); });
  return chips_;
}

// Builds one button per shared payment method and keeps its code and button in methods_ for
// chooseMethod().
void RecordVendorPaymentScreen::buildMethodButtons(QWidget* page, QVBoxLayout* col) {
  auto* methodTitle = makeLabel(t().vendors.paymentMethod, TextRole::titleSmall, page);
  setTextWeight(methodTitle, 700);
  col->addWidget(methodTitle);
  auto* methods = new QHBoxLayout;
  methods->setSpacing(space::sm);
  // The vendor screen words the methods in its own section; codes and icons are the shared ones.
  const QStringList labels{t().vendors.cash, t().vendors.card, t().vendors.easypaisa, t().vendors.bank};
  const auto choices = PaymentFormRules::methods();
  for (size_t i = 0; i < choices.size(); ++i) {
    const QString value = choices[i].code;
    // Labels pair with the methods by position, so their order must match
    // PaymentFormRules::methods(). A fifth method, at index 4, would lie past the four labels and
    // take its shared label.
    const QString label = int(i) < labels.size() ? labels[int(i)] : choices[i].label;
    const QString icon = choices[i].icon;
    auto* b = new QPushButton(label, page);
    b->setObjectName(QStringLiteral("paymentMethod_%1").arg(value));
    // The icon name stays on the button so that chooseMethod() can draw the same icon again in
    // another colour.
    b->setProperty("iconName", icon);
    b->setIconSize(QSize(20, 20));
    setVariant(b, "chip");
    b->setMinimumHeight(48);
    const QString v = value;
    connect(b, &QPushButton::clicked, this, [this, v] { chooseMethod(v); });
    // As wide as its icon and text: a styled button wider than that draws its icon far from
    // Urdu text.
    methods->addWidget(b);
    methods_.push_back({value, b});
  }
  methods->addStretch(1);
  col->addLayout(methods);
}

// Starts hidden; save() shows it on a refusal or failure and hides it once a later attempt passes
// the checks.
QFrame* RecordVendorPaymentScreen::buildErrorBox(QWidget* page) {
  errorBox_ = new QFrame(page);
  errorBox_->setObjectName("paymentErrorBox");
  setSurface(errorBox_, Surface::banner, ColorRole::error);
  auto* el = new QHBoxLayout(errorBox_);
  el->setContentsMargins(space::md, space::sm, space::md, space::sm);
  el->addWidget(new IconLabel("error", ColorRole::error, 20, errorBox_));
  error_ = makeLabel(QString(), TextRole::bodyMedium, errorBox_);
  error_->setObjectName("paymentError");
  error_->setWordWrap(true);
  setTextColor(error_, ColorRole::error);
  el->addWidget(error_, 1);
  errorBox_->hide();
  return errorBox_;
}

// The bar sits below the stack, outside the scroll area, so Save stays in view while the form
// scrolls. refresh() hides it separately for that reason.
QFrame* RecordVendorPaymentScreen::buildSaveBar() {
  bar_ = new QFrame(this);
  setSurface(bar_, Surface::raised);
  auto* bl = new QVBoxLayout(bar_);
  bl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  save_ = new IconTextButton("check", ColorRole::onPrimary, bar_);
  save_->setObjectName("paymentSave");
  setVariant(save_, "filled");
  save_->setMinimumHeight(48);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  bl->addWidget(save_);
  return bar_;
}

RecordVendorPaymentScreen::~RecordVendorPaymentScreen() = default;

// Reads the provider each time and keeps no copy. A balance that has not loaded counts as 0, which
// hides the chips and pre-fills nothing.
double RecordVendorPaymentScreen::owed() const {
  return ctx_.container->read(vendorPayableProvider(vendorId_)).valueOr(0.0);
}

// Selects by code. A code matching no button is still stored in form_ but leaves them all
// unselected.
void RecordVendorPaymentScreen::chooseMethod(const QString& method) {
  form_.method = method;
  for (auto& [value, b] : methods_) {
    const bool on = value == form_.method;
    b->setProperty("selected", on);
    b->setIcon(materialIcon(b->property("iconName").toString(), on ? ColorRole::onPrimary : ColorRole::primary, 20));
    // A style sheet does not react to a changed dynamic property by itself; without this the old
    // look would remain.
    repolish(b);
  }
}

// Redraws from the vendor, the balance and form_. Until the vendor is known it only shows the
// waiting page, so the later lines can read the vendor's value. When it pre-fills the amount,
// setText() re-enters this method through the field's change signal; the inner run finishes first
// and the outer one then sets the same button state again.
void RecordVendorPaymentScreen::refresh() {
  const auto& v = ctx_.container->read(vendorByIdProvider(vendorId_));
  const bool known = v.hasValue() && v.value().has_value();
  stack_->setCurrentIndex(known ? 1 : 0);
  bar_->setVisible(known);
  if (!known) return;
  name_->setText(v.value()->name);
  const QString phone = v.value()->phone.value_or(QString());
  phone_->setText(phone);
  phone_->setVisible(!phone.isEmpty());
  const double o = owed();
  owedLabel_->setText(formatPkr(o));
  chips_->setVisible(owesSomething(o));
  fullChip_->setText(t().vendors.full + QStringLiteral(" · ") + formatPkr(o));
  // Float noise below a paisa owes nothing, so it never pre-fills.
  if (form_.wantsHydrate(owesSomething(o) ? o : 0) && form_.hydrate(o)) amount_->setText(form_.amount);
  // save_ is declared as QPushButton but created as IconTextButton in buildSaveBar(), which both
  // casts depend on.
  static_cast<IconTextButton*>(save_)->setIconName(form_.saving ? QString() : QStringLiteral("check"));
  static_cast<IconTextButton*>(save_)->setContent(form_.saving ? t().vendors.saving : t().vendors.savePayment);
  save_->setEnabled(!form_.saving && !form_.isButtonDisabled(o));
}

// Runs check, record and navigation in one go. The balance is read once at the top, so the check
// uses a single figure throughout.
void RecordVendorPaymentScreen::save() {
  const double o = owed();
  auto showError = [this](const QString& message) {
    error_->setText(message);
    errorBox_->show();
  };
  // Stops a second save from starting while one is under way, which would record the payment
  // twice.
  if (form_.saving) return;
  const auto& shop = ctx_.container->read(currentShopIdProvider);
  const auto& session = ctx_.container->read(currentSessionProvider);
  // checkSave() receives this flag, and its refusal is what keeps a missing shop or session from
  // being dereferenced in the record call below.
  const bool hasSession = shop.hasValue() && shop.value() && session;
  if (auto refusal = form_.checkSave(o, hasSession, PaymentFormTexts::vendor())) return showError(refusal->message);
  form_.beginSave();
  errorBox_->hide();
  // Shows the saving state that beginSave() has just set and disables the button.
  refresh();
  const double amount = form_.typedAmount();
  try {
    recordVendorAccountPayment(
        {amount, form_.notesToStore(), form_.method, *shop.value(), session->user.id, vendorId_});
  } catch (const std::exception&) {
    // The exception goes to the failure report in full, while the user sees only the text from
    // describeForUser().
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.record_vendor_payment_screen"));
    form_.failSave(describeForUser(std::current_exception()));
    showError(form_.lastError->message);
    // The saving state must end before refresh(), or the button would stay disabled and the user
    // could not try again. The typed entry is left in place.
    form_.endSave();
    refresh();
    return;
  }
  showSaved(t().vendors.paymentRecorded({.amount = formatPkr(amount)}));
  form_.endSave();
  if (ctx_.router) ctx_.router->go(routes::vendorDetail(vendorId_));
}

}  // namespace zanvo::features
