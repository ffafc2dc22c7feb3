/*
 * Builds a payment form for one customer and books what is entered. The customer and balance
 * providers drive refresh(), which copies their values into customer_ and outstanding_, fills the
 * card and ends in refreshForm(). Typing, the amount chips and the method tiles change form_ and
 * go through refreshForm() too, so the tiles, the error box, the hint and the Save button follow
 * from form_ and outstanding_. save() has form_ check the entry, records the payment, and then
 * leaves for the ledger or shows the error on the same page.
 */
#include "features/udhari/RecordPaymentScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "data/customers/CustomerQueries.h"
#include "data/shared/Session.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "features/udhari/CustomerLedgerScreen.h"
#include "features/udhari/UdhariWidgets.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/FieldError.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::udhari;

// The pages are built first, then the subscriptions, then the first refresh(), because refresh()
// writes into labels and buttons that buildFormPage() creates.
RecordPaymentScreen::RecordPaymentScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), container_(*ctx_.container), customerId_(ctx_.match.param("customerId")) {
  setObjectName("recordPaymentScreen");
  setAttribute(Qt::WA_StyledBackground);
  setSurface(this, Surface::page);
  form_.settlesShownDue = true;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  outer->addWidget(pages_);
  Router* router = ctx_.router;
  // Worked out once and captured by value along with the router: goBack needs no pointer to this
  // screen, and without a router it does nothing.
  const QString back = ledgerRoute();
  auto goBack = [router, back] {
    if (router) router->go(back);
  };

  // The order gives the indexes that refresh() uses: 0 is the loading page, 1 the form.
  pages_->addWidget(loadingPage(pages_, goBack));
  pages_->addWidget(buildFormPage(goBack));

  customerSub_ = container_.listen(customerByIdProvider(customerId_), [this] { refresh(); });
  accountSub_ = container_.listen(creditAccountForCustomerProvider(customerId_), [this] { refresh(); });
  refresh();
}

// The amount's text must not change before this returns. Its textChanged handler runs
// refreshForm(), which uses the error box and the Save button, and those are created last.
QWidget* RecordPaymentScreen::buildFormPage(const std::function<void()>& goBack) {
  auto* page = new QWidget(pages_);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(pageBar(page, t().udhari.recordPayment, goBack, nullptr, QStringLiteral("paymentBack")));
  lay->addWidget(divider(page));
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* bodyHolder = new QWidget(scroll);
  auto* holder = new QHBoxLayout(bodyHolder);
  holder->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget(bodyHolder);
  body->setMaximumWidth(640);
  holder->addWidget(body);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(space::lg, space::lg, space::lg, space::xxl);
  bl->setSpacing(space::md);

  bl->addWidget(buildCustomerCard(body));
  buildAmountField(body, bl);
  bl->addWidget(buildAmountChips(body));
  buildNotesField(body, bl);
  buildMethodTiles(body, bl);
  bl->addWidget(buildErrorBox(body));
  bl->addStretch(1);
  scroll->setWidget(bodyHolder);
  lay->addWidget(scroll, 1);

  saveButton_ = footButton(page, lay, QStringLiteral("check"), QStringLiteral("savePayment"));
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  return page;
}

QFrame* RecordPaymentScreen::buildCustomerCard(QWidget* body) {
  auto* card = new QFrame(body);
  setSurface(card, Surface::card);
  auto* cl = new QHBoxLayout(card);
  cl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  auto* who = new QVBoxLayout;
  who->setSpacing(space::xxs);
  name_ = makeLabel(QString(), TextRole::titleMedium, card);
  name_->setObjectName("paymentCustomer");
  name_->setWordWrap(true);
  setTextWeight(name_, QFont::Bold);
  alignReadingStart(name_);
  who->addWidget(name_);
  phone_ = makeLabel(QString(), TextRole::bodySmall, card);
  setTextColor(phone_, ColorRole::secondary);
  alignReadingStart(phone_);
  keepLatin(phone_);  // figures alone
  who->addWidget(phone_);
  cl->addLayout(who, 1);
  auto* owesBox = new QVBoxLayout;
  owesBox->setSpacing(space::xxs);
  auto* owesLabel = makeLabel(t().udhari.owes, TextRole::labelSmall, card);
  setTextColor(owesLabel, ColorRole::secondary);
  alignReadingEnd(owesLabel);
  owesBox->addWidget(owesLabel);
  owes_ = makeLabel(QString(), TextRole::titleLarge, card);
  owes_->setObjectName("paymentOwes");
  setTextColor(owes_, ColorRole::warning);
  setTextWeight(owes_, QFont::ExtraBold);
  alignReadingEnd(owes_);
  keepLatin(owes_);  // an amount alone
  owesBox->addWidget(owes_);
  cl->addLayout(owesBox);
  return card;
}

void RecordPaymentScreen::buildAmountField(QWidget* body, QVBoxLayout* bl) {
  bl->addWidget(makeLabel(t().udhari.amount, TextRole::titleSmall, body));
  auto* amountLabel = makeLabel(t().udhari.paymentAmount, TextRole::labelMedium, body);
  setTextColor(amountLabel, ColorRole::secondary);
  bl->addWidget(amountLabel);
  amount_ = new QLineEdit(body);
  amount_->setObjectName("paymentAmount");
  amount_->addAction(materialIcon("payments", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  amount_->setMinimumHeight(52);
  amount_->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
  amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  attachMoneyInput(amount_);
  // textChanged fires for setText() as well as for typing, so amounts from the chips and from
  // hydration reach form_ by this same path. textEdited would miss them.
  connect(amount_, &QLineEdit::textChanged, this, [this](const QString& text) {
    form_.amount = text;
    refreshForm();
  });
  bl->addWidget(amount_);
  // Why Save is off, whenever it is: a grey button alone tells the cashier nothing.
  saveHint_ = addFieldError(bl, body);
  saveHint_->setObjectName("paymentSaveHint");
  // Room for Nastaliq ink, which reaches past the font's line height.
  saveHint_->setMinimumHeight(saveHint_->fontMetrics().height() + space::xs);
}

// Each chip goes through setAmount(), and the two that depend on the balance read outstanding_
// when tapped, not when built. The fixed amounts are not capped here: with Rs 300 owed, the Rs 500
// chip still puts 500 in the field, and saveBlock() then judges it.
QWidget* RecordPaymentScreen::buildAmountChips(QWidget* body) {
  chips_ = new QWidget(body);
  auto* chipLay = new FlowLayout(chips_, 0, space::sm, space::sm);
  fullChip_ = chip(chips_, QString(), QStringLiteral("chipFull"));
  connect(fullChip_, &QPushButton::clicked, this, [this] { setAmount(PaymentFormRules::amountText(outstanding_)); });
  chipLay->addWidget(fullChip_);
  auto* half = chip(chips_, t().udhari.half, QStringLiteral("chipHalf"));
  connect(half, &QPushButton::clicked, this, [this] {
    // A scratch form works out the half, so form_ is not changed behind the field's back; the
    // result reaches it through the field's text.
    PaymentFormRules f;
    f.fillHalf(outstanding_);
    setAmount(f.amount);
  });
  chipLay->addWidget(half);
  // The same words in every language.
  auto* c500 = chip(chips_, QStringLiteral("Rs 500"), QStringLiteral("chip500"));
  connect(c500, &QPushButton::clicked, this, [this] { setAmount(QStringLiteral("500")); });
  chipLay->addWidget(c500);
  auto* c1000 = chip(chips_, QStringLiteral("Rs 1000"), QStringLiteral("chip1000"));
  connect(c1000, &QPushButton::clicked, this, [this] { setAmount(QStringLiteral("1000")); });
  chipLay->addWidget(c1000);
  return chips_;
}

void RecordPaymentScreen::buildNotesField(QWidget* body, QVBoxLayout* bl) {
  auto* notesLabel = makeLabel(t().udhari.notesOptional, TextRole::labelMedium, body);
  setTextColor(notesLabel, ColorRole::secondary);
  bl->addWidget(notesLabel);
  notes_ = new QPlainTextEdit(body);
  notes_->setObjectName("paymentNotes");
  notes_->setTabChangesFocus(true);
  const int line = notes_->fontMetrics().lineSpacing();
  // Room for two lines of text plus padding above and below; with a line spacing of 20 the text
  // part is 40. Longer notes scroll inside the box.
  notes_->setFixedHeight(2 * line + 2 * space::md);
  connect(notes_, &QPlainTextEdit::textChanged, this, [this] { form_.notes = notes_->toPlainText(); });
  bl->addWidget(notes_);
}

void RecordPaymentScreen::buildMethodTiles(QWidget* body, QVBoxLayout* bl) {
  bl->addWidget(makeLabel(t().udhari.paymentMethod, TextRole::titleSmall, body));
  auto* methods = new QHBoxLayout;
  methods->setSpacing(space::sm);
  for (const auto& m : PaymentFormRules::methods()) {
    auto* tile = new Tappable(body, 12);
    tile->setObjectName("method_" + m.code);
    tile->setMinimumHeight(68);
    tile->setProperty("code", m.code);
    tile->setProperty("iconName", m.icon);
    auto* tl = new QVBoxLayout(tile);
    tl->setContentsMargins(space::xs, space::sm, space::xs, space::sm);
    tl->setSpacing(space::xs);
    auto* icon = new IconLabel(m.icon, ColorRole::primary, 22, tile);
    // refreshForm() finds the icon and the label by their object names and reads the tile's two
    // properties. A changed name makes findChild() return null there, and the recolouring is
    // skipped without an error.
    icon->setObjectName("methodIcon");
    tl->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = new ElidedLabel(m.label, tile);
    label->setObjectName("methodLabel");
    setTextRole(label, TextRole::labelLarge);
    label->setAlignment(Qt::AlignCenter);
    tl->addWidget(label);
    const QString code = m.code;
    tile->setOnTap([this, code] {
      form_.method = code;
      refreshForm();
    });
    methodTiles_.push_back(tile);
    methods->addWidget(tile, 1);
  }
  bl->addLayout(methods);
}

QFrame* RecordPaymentScreen::buildErrorBox(QWidget* body) {
  errorBox_ = new QFrame(body);
  errorBox_->setObjectName("paymentError");
  setSurface(errorBox_, Surface::banner, ColorRole::error);
  auto* el = new QHBoxLayout(errorBox_);
  el->setContentsMargins(space::md, space::sm, space::md, space::sm);
  el->addWidget(new IconLabel("error", ColorRole::error, 18, errorBox_), 0, Qt::AlignTop);
  errorText_ = makeLabel(QString(), TextRole::bodyMedium, errorBox_);
  errorText_->setObjectName("paymentErrorText");
  errorText_->setWordWrap(true);
  setTextColor(errorText_, ColorRole::error);
  el->addWidget(errorText_, 1);
  return errorBox_;
}

QString RecordPaymentScreen::ledgerRoute() const {
  // The payment carries the ledger's own origin, so the ledger it returns to keeps it.
  return features::ledgerRoute(customerId_, ctx_.match.location);
}

// A provider that has no value counts as no customer, or as a balance of 0. Without a customer the
// loading page shows, but the balance is still kept, so it is there when the customer arrives and
// this runs again.
void RecordPaymentScreen::refresh() {
  const auto& c = container_.read(customerByIdProvider(customerId_));
  customer_ = c.hasValue() ? c.value() : std::nullopt;
  const auto& a = container_.read(creditAccountForCustomerProvider(customerId_));
  outstanding_ = a.hasValue() && a.value() ? a.value()->currentBalance : 0;
  if (form_.wantsHydrate(outstanding_)) {
    // Once, after this turn: the first balance above 0 fills the field; later ones never do.
    QPointer<RecordPaymentScreen> self(this);
    // Several refreshes can queue this before the first one runs, hence the second wantsHydrate()
    // check, which also sees the newest balance.
    QTimer::singleShot(0, this, [self] {
      if (!self || !self->form_.wantsHydrate(self->outstanding_)) return;
      // hydrate() works on a copy so that the amount enters form_ through the field; filling form_
      // directly would leave the field itself empty. The flag is then set on the real form, even
      // if hydrate() declined.
      PaymentFormRules f = self->form_;
      if (f.hydrate(self->outstanding_)) self->setAmount(f.amount);
      self->form_.hydrated = true;
    });
  }
  pages_->setCurrentIndex(customer_ ? 1 : 0);
  if (!customer_) return;
  name_->setText(customer_->displayName());
  phone_->setText(customer_->phone);
  owes_->setText(formatPkr(outstanding_));
  fullChip_->setText(t().udhari.full + QStringLiteral(" \u00b7 ") + formatPkr(outstanding_));
  // With nothing owed, or a balance below 0, there is no full or half to offer, so the whole row
  // goes.
  chips_->setVisible(outstanding_ > 0);
  refreshForm();
}

void RecordPaymentScreen::setAmount(const QString& text) {
  amount_->setText(text);  // textChanged keeps the form in step
}

// Redraws from form_, outstanding_ and customer_ and changes none of them, so it can run as often
// as needed. Code that changes the method, the error or the saving state has to call it for the
// change to show.
void RecordPaymentScreen::refreshForm() {
  for (Tappable* tile : methodTiles_) {
    const bool on = tile->property("code").toString() == form_.method;
    setSurface(tile, on ? Surface::accent : Surface::card);
    tile->setProperty("selected", on);
    const ColorRole role = on ? ColorRole::onPrimary : ColorRole::primary;
    if (auto* icon = tile->findChild<IconLabel*>("methodIcon"))
      icon->setIcon(tile->property("iconName").toString(), role);
    if (auto* label = tile->findChild<QLabel*>("methodLabel")) setTextColor(label, role);
  }
  errorBox_->setVisible(form_.lastError.has_value());
  if (form_.lastError) errorText_->setText(form_.lastError->message);
  const auto& u = t().udhari;
  saveButton_->setContent(form_.saving ? u.saving : u.savePayment);
  saveButton_->setIconName(form_.saving ? QString() : QStringLiteral("check"));
  saveButton_->setEnabled(!form_.saving && !form_.isButtonDisabled(outstanding_));
  // Stays empty while a save runs, before the customer is known and when nothing blocks Save, so
  // an earlier reason does not linger.
  QString why;
  if (customer_ && !form_.saving) {
    switch (form_.saveBlock(outstanding_)) {
      case PaymentFormRules::SaveBlock::none: break;
      case PaymentFormRules::SaveBlock::nothingOwed: why = t().ui.nothingOwed; break;
      case PaymentFormRules::SaveBlock::noAmount: why = t().vendors.enterAmountAboveZero; break;
      case PaymentFormRules::SaveBlock::notAnAmount: why = t().checkout.amountNotNumber; break;
      case PaymentFormRules::SaveBlock::aboveOutstanding:
        why = u.cannotExceedBalance({.amount = formatPkr(outstanding_)});
        break;
    }
  }
  setFieldError(saveHint_, why);
}

void RecordPaymentScreen::save() {
  if (form_.saving) return;
  // One copy of the balance serves both the check and the booking, even if a refresh() changes
  // outstanding_ in between.
  const double owed = outstanding_;
  const auto& shop = container_.read(currentShopIdProvider);
  const std::optional<QString> shopId = shop.hasValue() ? shop.value() : std::nullopt;
  const std::optional<QString> userId = currentUserId();
  // checkSave() has to refuse when its second argument is false: both ids are dereferenced below
  // without another check.
  if (auto refusal = form_.checkSave(owed, shopId && userId, PaymentFormTexts::customer())) {
    form_.lastError = refusal;
    refreshForm();
    return;
  }
  form_.beginSave();
  refreshForm();
  // The due as shown ("146" for Rs 145.76) books the exact balance.
  const double amount = form_.amountToBook(owed);
  // The screen may be destroyed while the payment is recorded; after the call no member may be
  // touched until self is checked.
  QPointer<RecordPaymentScreen> self(this);
  try {
    recordCustomerPayment(CustomerPaymentArgs{.shopId = *shopId,
                                              .customerId = customerId_,
                                              .amount = amount,
                                              .paymentMethod = form_.method,
                                              .description = form_.notesToStore(),
                                              .recordedByUserId = *userId});
  } catch (const std::exception& e) {
    // Reported before the self check, so a failure is passed on even when the screen is gone.
    reportOperationFailure(e, QString(), QStringLiteral("ui.record_payment_screen"));
    if (!self) return;
    form_.failSave(describeForUser(e));
    form_.endSave();
    refreshForm();
    return;
  }
  if (!self) return;
  form_.endSave();
  // The message names the amount booked, which can differ from the text typed: a due of Rs 145.76
  // entered as 146 is booked as 145.76.
  if (auto* h = SnackBarHost::instance())
    h->showMessage(t().udhari.paymentRecorded({.amount = formatPkr(amount)}), SnackKind::success);
  if (ctx_.router) ctx_.router->go(ledgerRoute());
}

}  // namespace zanvo::features
