/*
 * Builds the two-step sign-up form and keeps its views in line with the typing and with the
 * availability checks. In step 1 a text change, or a new state of a check, leads to refresh(),
 * which redraws icons, hints and the messages of touched fields. next() forces the rules and asks
 * a gate before it shows step 2; createShop() forces the rules of step 2 and hands over to
 * finish(), which reads the fields through form(). Two stacks are nested: outer_ switches between
 * the form and the "creating" page by busy_, and steps_ inside it switches by step_.
 */
#include "features/onboarding/SignupWizard.h"

#include "core/crash/CrashReporting.h"
#include "core/input/PkIdentity.h"
#include "data/auth/AuthActions.h"
#include "data/auth/PasswordLogin.h"
#include "data/onboarding/OnboardingLookups.h"
#include "features/onboarding/FormField.h"
#include "i18n/Strings.h"
#include "ui/input/InputValidators.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Roles.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ErrorViews.h"
#include "ui/widgets/IconTile.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/SearchablePickerField.h"
#include "ui/widgets/TextAlign.h"
#include "ui/widgets/ThemedRichLabel.h"

#include <QComboBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zanvo::features {

using namespace zanvo::ui;
using onboarding::Availability;
using onboarding::CheckKind;

namespace {

QLabel* stepTitle(const QString& text, QWidget* parent) {
  auto* l = makeLabel(text, TextRole::titleLarge, parent);
  l->setWordWrap(true);
  alignReadingStart(l);
  return l;
}

// "* Required fields" in the page's language: the star leads at the reading start, and the
// line sits on the page's reading side. The star's colour follows the theme.
QLabel* requiredNote(QWidget* parent) {
  // The star is neutral: the words after it give the line its direction, so it leads either way.
  auto* note = new ThemedRichLabel(
      [] {
        return QStringLiteral("<span style='color:%1;font-weight:700'>*</span> %2")
            .arg(roleColor(ColorRole::error).name(), t().auth.requiredFields.toHtmlEscaped());
      },
      QStringLiteral("* ") + t().auth.requiredFields, parent);
  note->setObjectName("requiredNote");
  setTextRole(note, TextRole::bodySmall);
  setTextColor(note, ColorRole::secondary);
  alignReadingStart(note);
  return note;
}

int defaultStepTransitionMs() {
  // Offscreen (tests and screenshots) a step shows at once, in its final place.
  return QGuiApplication::platformName() == QLatin1String("offscreen") ? 0 : 320;
}

// A drop-down whose arrow is the program's own chevron on the field's reading end, with no
// frame of its own around it (the platform's frame showed as a dark bar beside the field).
class ChoiceBox : public QComboBox {
public:
  using QComboBox::QComboBox;

protected:
  // The base class paints the field and its text first. The style sheet set in makeCombo() leaves
  // its arrow blank, so the chevron drawn afterwards is the only one.
  void paintEvent(QPaintEvent* e) override {
    QComboBox::paintEvent(e);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    // A style may report a very narrow arrow area, too small for the icon of 22. The fallback is a
    // strip of 36 at the end of the field, mirrored for right-to-left: at width 300 it starts at x
    // 264, or at 0 on an Urdu page.
    if (arrow.width() < 20) arrow = QStyle::visualRect(layoutDirection(), rect(), QRect(width() - 36, 0, 36, height()));
    QPainter p(this);
    paintIcon(p, QRectF(arrow), QStringLiteral("expand_more"), roleColor(ColorRole::secondary), 22);
  }
};

QComboBox* makeCombo(QWidget* parent) {
  auto* c = new ChoiceBox(parent);
  c->setStyleSheet(QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
                                  " width: 36px; border: none; background: transparent; }"
                                  " QComboBox::down-arrow { image: none; width: 0; height: 0; }"));
  // The width asked for comes from a minimum of 12 characters rather than from the longest item,
  // so a long entry does not widen the form.
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(12);
  return c;
}

// Puts a label above a field that has none of its own, and a help line under it when given.
// `required` only changes the look of the label and checks nothing; a field that must be filled
// needs its rule in validateStep2().
QWidget* labelled(const QString& label, bool required, QWidget* field, QWidget* parent, const QString& help = {}) {
  auto* box = new QWidget(parent);
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::xs);
  QLabel* title = required ? requiredLabel(label, box) : makeLabel(label, TextRole::bodyMedium, box);
  setTextRole(title, TextRole::bodyMedium);
  setTextColor(title, ColorRole::secondary);
  setTextWeight(title, 500);
  alignReadingStart(title);
  lay->addWidget(title);
  lay->addWidget(field);
  if (!help.isEmpty()) {
    auto* h = makeLabel(help, TextRole::bodySmall, box);
    h->setWordWrap(true);
    alignReadingStart(h);
    setTextColor(h, ColorRole::secondary);
    lay->addWidget(h);
  }
  return box;
}

}  // namespace

// ----- progress dots -----

ProgressDots::ProgressDots(int count, QWidget* parent) : QWidget(parent), count_(count) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ProgressDots::setCurrent(int current) {
  current_ = current;
  update();
}

// The current step is a pill of 32 and each other step a dot of 10 with a gap of 8, so two steps
// need 32 + 18 = 50. paintEvent() uses the same sum to centre the row and must change with it.
QSize ProgressDots::sizeHint() const { return {32 + (count_ - 1) * 18, 10}; }

void ProgressDots::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int total = 32 + (count_ - 1) * 18;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int x = (width() - total) / 2;
  for (int i = 0; i < count_; ++i) {
    // Painting by hand is not mirrored by Qt. On a right-to-left page the steps are therefore
    // counted backwards, so that step 0 is drawn last, at the right.
    const int idx = rtl ? count_ - 1 - i : i;
    const int w = idx == current_ ? 32 : 10;
    p.setPen(Qt::NoPen);
    // Steps already passed keep the colour of the current one; only those still ahead are muted.
    p.setBrush(roleColor(idx <= current_ ? ColorRole::primary : ColorRole::muted));
    p.drawRoundedRect(QRectF(x, (height() - 10) / 2.0, w, 10), 5, 5);
    x += w + 8;
  }
}

// ----- the wizard -----

SignupWizard::SignupWizard(state::ProviderContainer* container, SignupDeps deps, QWidget* parent)
    : QWidget(parent), container_(container), deps_(std::move(deps)), transitionMs_(defaultStepTransitionMs()) {
  setObjectName("page");
  setAttribute(Qt::WA_StyledBackground);
  // Only missing functions are filled in, so a caller can replace one and keep the rest. This must
  // happen before the checks are made, because they are given deps_.report.
  if (!deps_.signup) deps_.signup = [](QJsonObject body) { return signupShop(std::move(body)); };
  if (!deps_.signIn) {
    deps_.signIn = [](QString email, QString password) {
      // Email and password are captured by value: the action may run after this function and its
      // parameters are gone.
      std::function<QCoro::Task<void>()> action = [email, password] { return passwordSignIn(email, password); };
      return authActions().signInAndAwaitData(action);
    };
  }
  if (!deps_.report) deps_.report = [](std::exception_ptr e, const QString& tag) { reportOperationFailure(e, QString(), tag); };
  phoneCheck_ = new AvailabilityCheck(CheckKind::phone, deps_.check, deps_.report, this);
  emailCheck_ = new AvailabilityCheck(CheckKind::email, deps_.check, deps_.report, this);
  cnicCheck_ = new AvailabilityCheck(CheckKind::cnic, deps_.check, deps_.report, this);
  // An answer arrives some time after the typing stopped, so the views are redrawn on this signal
  // as well as on text changes.
  for (auto* c : {phoneCheck_, emailCheck_, cnicCheck_}) connect(c, &AvailabilityCheck::changed, this, [this] { refresh(); });

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  outer_ = new QStackedWidget(this);
  root->addWidget(outer_);

  auto* formPage = new QWidget(outer_);
  auto* fl = new QVBoxLayout(formPage);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(0);
  auto* bar = new QWidget(formPage);
  bar->setObjectName("signupBar");
  auto* barLay = new QHBoxLayout(bar);
  barLay->setContentsMargins(space::sm, space::sm, space::lg, space::sm);
  // The same flat arrow as every other page's bar.
  auto* arrow = headerAction(layoutDirection() == Qt::RightToLeft ? "arrow_forward" : "arrow_back", t().common.back,
                             "signupBack", bar, [this] {
                               // The arrow belongs to both steps: it leaves the wizard from the
                               // first and returns to the first from the second. It ignores clicks
                               // while a sign-up runs, as setBusy() does not disable it.
                               if (busy_) return;
                               if (step_ == 0) {
                                 if (onLeave) onLeave();
                               } else {
                                 back();
                               }
                             });
  barLay->addWidget(arrow);
  title_ = makeLabel({}, TextRole::titleLarge, bar);
  barLay->addWidget(title_, 1);
  fl->addWidget(bar);

  auto* scrollHost = new QWidget(formPage);
  fl->addWidget(scrollHost, 1);
  auto* body = makeScrollBody(scrollHost);
  // The scroll area is looked up as a child of scrollHost, because makeScrollBody() returns only
  // the body. showStep() needs it to scroll back to the top.
  scroll_ = scrollHost->findChild<QScrollArea*>();
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(space::page, space::lg, space::page, space::xxl);
  auto* column = new QWidget(body);
  column->setObjectName("signupColumn");
  column->setMaximumWidth(520);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(space::lg);
  dots_ = new ProgressDots(2, column);
  cl->addWidget(dots_);
  steps_ = new QStackedWidget(column);
  // The order of these two calls gives the steps their numbers: showStep() uses step_ directly as
  // the index in this stack.
  steps_->addWidget(buildStep1());
  steps_->addWidget(buildStep2());
  cl->addWidget(steps_);
  errorCard_ = new ErrorCard(UserFacingError{}, column);
  errorCard_->setObjectName("signupError");
  errorCard_->hide();
  cl->addWidget(errorCard_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(space::md);
  backButton_ = new QPushButton(t().auth.back, column);
  backButton_->setObjectName("signupBackButton");
  setVariant(backButton_, "outlined");
  connect(backButton_, &QPushButton::clicked, this, [this] { back(); });
  primary_ = new QPushButton(column);
  primary_->setObjectName("signupPrimary");
  setVariant(primary_, "filled");
  // One button serves both steps, so step_ is read at the moment of the click.
  connect(primary_, &QPushButton::clicked, this, [this] {
    if (step_ == 0) next();
    else createShop();
  });
  buttons->addWidget(backButton_, 1);
  buttons->addWidget(primary_, 2);
  cl->addLayout(buttons);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(column, 100);
  row->addStretch(1);
  bl->addLayout(row);
  bl->addStretch(1);
  // Index 0 is the form and index 1 the "creating" page; setBusy() relies on that order.
  outer_->addWidget(formPage);
  outer_->addWidget(buildCreating());

  // The listener covers later changes of the list, and the direct call fills the drop-down with
  // what is known now. Without a container there is no source for the list, so the whole block is
  // left out.
  if (container_) {
    salespersonsSub_ = container_->listen(activeSalespersonsProvider, [this] {
      setSalespersons(container_->read(activeSalespersonsProvider));
    });
    setSalespersons(container_->read(activeSalespersonsProvider));
  } else {
    referralBlock_->hide();
  }
  // Comes after all widgets exist, since it sets the dots, title and both buttons. The stack
  // already stands at index 0, so this first call neither scrolls nor animates.
  showStep(0);
  fullName_->edit()->setFocus();
}

SignupWizard::~SignupWizard() = default;

AvailabilityCheck* SignupWizard::check(CheckKind kind) const {
  switch (kind) {
    case CheckKind::phone: return phoneCheck_;
    case CheckKind::email: return emailCheck_;
    case CheckKind::cnic: return cnicCheck_;
  }
  return nullptr;
}

// The page is made without a parent; adding it to steps_ gives it one, and with it an owner.
QWidget* SignupWizard::buildStep1() {
  auto* page = new QWidget;
  page->setObjectName("signupStep1");
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::md);
  lay->addWidget(stepTitle(t().auth.aboutYou, page));
  auto* sub = makeLabel(t().auth.ownerProfile, TextRole::bodyMedium, page);
  sub->setWordWrap(true);
  setTextColor(sub, ColorRole::secondary);
  lay->addWidget(sub);
  lay->addWidget(requiredNote(page));

  fullName_ = new FormField(t().auth.fullName, true, "person", page);
  fullName_->setObjectName("fullName");
  fullName_->setRule([this] { return onboarding::requiredTextError(fullName_->text()); });
  phone_ = new FormField(t().auth.phone, true, "phone", page);
  phone_->setObjectName("phone");
  phone_->edit()->setPlaceholderText("03001234567");
  attachInputRules(phone_->edit(), onboarding::signupPhoneRules());
  // The rule looks at the text and at the latest answer of the check together, so its result can
  // change without any typing. The email and CNIC rules work the same way.
  phone_->setRule([this] { return onboarding::signupPhoneError(phone_->text(), phoneCheck_->state().answer); });
  email_ = new FormField(t().auth.email, false, "email", page);
  email_->setObjectName("email");
  email_->setRule([this] { return onboarding::signupEmailError(email_->text(), emailCheck_->state().answer); });
  cnic_ = new FormField(t().auth.cnic, true, "badge", page);
  cnic_->setObjectName("cnic");
  cnic_->edit()->setPlaceholderText("42101-1234567-8");
  attachInputRules(cnic_->edit(), onboarding::cnicFormatterRules());
  cnic_->setRule([this] { return onboarding::signupCnicError(cnic_->text(), cnicCheck_->state().answer); });
  password_ = new FormField(t().auth.password, true, "lock", page);
  password_->setObjectName("password");
  password_->makeSecret();
  password_->setRule([this] { return onboarding::passwordError(password_->text()); });
  password_->setHint(t().auth.passwordRule);
  confirm_ = new FormField(t().auth.confirmPassword, true, "lock", page);
  confirm_->setObjectName("confirmPassword");
  confirm_->makeSecret();
  // This rule reads two fields. A change of the password can make the confirmation wrong, which is
  // why the textChanged of both leads to refresh().
  confirm_->setRule([this] { return onboarding::confirmPasswordError(password_->text(), confirm_->text()); });
  for (auto* f : {fullName_, phone_, email_, cnic_, password_, confirm_}) lay->addWidget(f);
  // The checked fields' messages come and go while one types: their line keeps its room, so
  // nothing below moves under the pointer.
  const auto& a = t().auth;
  const auto& u = t().ui;
  // The lists hold the hints set by updateCheckViews() as well as messages of the rule, since both
  // appear in the same room. A new text for one of these fields belongs here too, or the room is
  // measured without it.
  phone_->keepMessageRoom({a.phoneAvailable, a.phoneTaken, a.couldNotVerifyConnection, a.phoneAlreadyRegistered,
                           u.phoneRequired, u.phone11, u.phoneStarts03, u.phoneNotPk, u.phoneReal});
  email_->keepMessageRoom(
      {a.emailAvailable, a.emailTaken, a.couldNotVerifyConnection, a.invalidEmail, a.emailAlreadyRegistered});
  cnic_->keepMessageRoom({a.cnicAvailable, a.cnicTaken, a.couldNotVerifyConnection, a.cnicInvalid,
                          a.cnicAlreadyRegistered, t().ui.cnic13, t().ui.cnicStarts18, t().ui.cnicReal});

  // Every change runs the field's check and redraws the step: icons, hints, messages.
  connect(phone_->edit(), &QLineEdit::textChanged, this, [this](const QString& s) { phoneCheck_->fieldChanged(s); refresh(); });
  // The check learns of the new text first, so that refresh() draws its state for that text and
  // not for the one before.
  connect(email_->edit(), &QLineEdit::textChanged, this, [this](const QString& s) { emailCheck_->fieldChanged(s); refresh(); });
  connect(cnic_->edit(), &QLineEdit::textChanged, this, [this](const QString& s) { cnicCheck_->fieldChanged(s); refresh(); });
  for (auto* f : {fullName_, password_, confirm_}) connect(f->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
  return page;
}

QWidget* SignupWizard::buildStep2() {
  auto* page = new QWidget;
  page->setObjectName("signupStep2");
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::md);
  lay->addWidget(stepTitle(t().auth.aboutBusiness, page));
  lay->addWidget(requiredNote(page));

  businessName_ = new FormField(t().auth.businessName, true, "storefront", page);
  businessName_->setObjectName("businessName");
  businessName_->setRule([this] { return onboarding::requiredTextError(businessName_->text()); });
  lay->addWidget(businessName_);

  businessType_ = makeCombo(page);
  businessType_->setObjectName("businessType");
  // The item shows a readable name and carries the code as its data. The rules and form() read the
  // data, so changing the shown name does not change what is sent.
  for (const QString& code : onboarding::businessTypeCodes()) businessType_->addItem(onboarding::humanizeType(code), code);
  lay->addWidget(labelled(t().auth.businessType, true, businessType_, page));

  businessOther_ = new FormField(t().auth.whatDoesShopSell, true, "storefront", page);
  businessOther_->setObjectName("businessOther");
  businessOther_->edit()->setPlaceholderText(t().auth.shopSellsHint);
  // The limit of 60 is repeated in the counter's text, both in the handler and in its starting
  // value.
  businessOther_->edit()->setMaxLength(60);
  businessOther_->setRule([this] {
    return onboarding::businessOtherError(businessType_->currentData().toString(), businessOther_->text());
  });
  otherCounter_ = makeLabel({}, TextRole::bodySmall, businessOther_);
  alignReadingEnd(otherCounter_);  // at the field's end, like a counter, in either direction
  setTextColor(otherCounter_, ColorRole::secondary);
  // Added to the field's own layout, so the counter is shown and hidden together with the field.
  businessOther_->layout()->addWidget(otherCounter_);
  connect(businessOther_->edit(), &QLineEdit::textChanged, this,
          [this](const QString& s) { otherCounter_->setText(QStringLiteral("%1/60").arg(s.size())); });
  otherCounter_->setText(QStringLiteral("0/60"));
  lay->addWidget(businessOther_);
  connect(businessType_, &QComboBox::currentIndexChanged, this, [this] {
    // The description and its rule exist only for "other"; its text is kept either way.
    businessOther_->setVisible(businessType_->currentData().toString() == QLatin1String("other"));
  });
  // The drop-down took its first item as current while it was being filled, before the handler was
  // connected. The starting state is therefore set here by hand.
  businessOther_->hide();

  // The 2 asks for the two-line form, which has a box() and no edit(). Code that handles this
  // field should go through text() or input().
  address_ = new FormField(t().auth.address, true, "location_on", page, 2);
  address_->setObjectName("address");
  address_->setRule([this] { return onboarding::requiredTextError(address_->text()); });
  lay->addWidget(address_);

  SearchablePickerField::Args city;
  city.label = t().auth.city;
  city.required = true;
  city.emptyMessage = t().auth.noCityFound;
  city.options = onboarding::signupCities();
  city.prefixIcon = "location_city";
  city.searchHint = t().auth.typeYourCity;
  city.validator = [](const std::optional<QString>& v) -> std::optional<QString> {
    if (!v || v->isEmpty()) return t().auth.selectCity;
    return std::nullopt;
  };
  city_ = new SearchablePickerField(city, page);
  city_->setObjectName("city");
  lay->addWidget(city_);

  sales_ = makeCombo(page);
  sales_->setObjectName("avgMonthlySales");
  for (const auto& band : onboarding::salesBands()) sales_->addItem(band.label, band.amount);
  sales_->setPlaceholderText(t().auth.avgMonthlySales);
  // Filling the list selects its first item, so the choice is cleared afterwards. Index -1 shows
  // the placeholder and tells form() that no amount was given.
  sales_->setCurrentIndex(-1);
  lay->addWidget(labelled(t().auth.avgMonthlySales, false, sales_, page, t().auth.optionalTailor));

  // Must come before the next line, as it creates referralBlock_.
  buildReferral(page);
  lay->addWidget(referralBlock_);
  return page;
}

void SignupWizard::buildReferral(QWidget* parent) {
  referralBlock_ = new QWidget(parent);
  referralBlock_->setObjectName("referralBlock");
  auto* lay = new QVBoxLayout(referralBlock_);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::md);
  referral_ = makeCombo(referralBlock_);
  referral_->setObjectName("referredBy");
  lay->addWidget(labelled(t().auth.referredBy, false, referral_, referralBlock_, t().auth.referralHint));
  referralNote_ = new FormField(t().auth.whoReferredYou, false, "edit", referralBlock_);
  referralNote_->setObjectName("referralNote");
  referralNote_->hide();
  lay->addWidget(referralNote_);
  // `activated` is emitted for a choice by the user and not when code sets the index. That lets
  // setSalespersons() clear and refill the list without overwriting salespersonId_.
  connect(referral_, &QComboBox::activated, this, [this](int i) {
    const QVariant v = referral_->itemData(i);
    // The "None" entry carries an empty text as its data, which becomes "no salesperson" here.
    salespersonId_ = v.isValid() && !v.toString().isEmpty() ? std::optional<QString>(v.toString()) : std::nullopt;
    const bool other = salespersonId_ && *salespersonId_ == QLatin1String(onboarding::kOtherSalesperson);
    // form() reads the note whether it is visible or not, so a text typed for "other" is removed
    // once someone else is chosen.
    if (!other) referralNote_->edit()->clear();
    referralNote_->setVisible(other);
  });
}

// Runs at the start and on each change of the provider, and handles its three states in turn: an
// error hides the block, loading shows a disabled empty list, and a value fills it. value() is
// reached only once the other two are ruled out.
void SignupWizard::setSalespersons(const state::AsyncValue<std::vector<SalespersonOption>>& value) {
  if (value.hasError()) {
    // Without the list the choice is left out; whatever was chosen stays.
    referralBlock_->hide();
    return;
  }
  referralBlock_->show();
  // Clearing loses the selection of the drop-down but not the choice, which salespersonId_ holds
  // and which is looked up again below.
  referral_->clear();
  if (value.isLoading()) {
    referral_->setEnabled(false);
    referral_->setPlaceholderText(t().auth.loading);
    referral_->setCurrentIndex(-1);
    return;
  }
  referral_->setEnabled(true);
  referral_->addItem(t().auth.none, QString());
  for (const auto& s : value.value()) referral_->addItem(s.label(), s.id);
  referral_->addItem(t().auth.otherNotListed, QString::fromLatin1(onboarding::kOtherSalesperson));
  // "None" is row 0, the salespersons follow and "other" comes last: with two salespersons it is
  // row 3. The chosen id is searched for afresh, because its row may differ in the new list.
  const int at = salespersonId_ ? referral_->findData(*salespersonId_) : 0;
  referral_->setCurrentIndex(at < 0 ? 0 : at);
}

QWidget* SignupWizard::buildCreating() {
  auto* page = new QWidget;
  page->setObjectName("creatingShop");
  auto* lay = new QVBoxLayout(page);
  lay->addStretch(1);
  auto* ring = new QWidget(page);
  ring->setFixedSize(112, 112);
  auto* spinner = new Spinner(112, ring);
  spinner->move(0, 0);
  auto* badge = new IconTile("storefront", ColorRole::primary, {.side = 80, .icon = 40, .radius = 36}, ring);
  // Centres the badge inside the spinner: (112 - 80) / 2 = 16.
  badge->move(16, 16);
  lay->addWidget(ring, 0, Qt::AlignHCenter);
  lay->addSpacing(space::xl);
  auto* title = makeLabel(t().auth.creatingShop, TextRole::headlineMedium, page);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  setTextWeight(title, 700);
  lay->addWidget(title);
  auto* sub = makeLabel(t().auth.settingThingsUp, TextRole::bodyLarge, page);
  sub->setAlignment(Qt::AlignCenter);
  sub->setWordWrap(true);
  setTextColor(sub, ColorRole::secondary);
  lay->addWidget(sub);
  lay->addStretch(1);
  return page;
}

void SignupWizard::updateCheckViews(FormField* field, AvailabilityCheck* check, const QString& available,
                                    const QString& taken) {
  const auto& s = check->state();
  // Set in either case, so the spinner also goes away when the check has ended. While it runs the
  // hint is emptied, because an earlier answer belongs to an earlier text.
  field->setStatusSpinner(s.checking);
  if (s.checking) {
    field->setHint({});
    return;
  }
  switch (s.answer) {
    case Availability::none:
      // No answer means nothing to show, for example before a check was made; the icon and hint of
      // the last answer are removed.
      field->setStatusIcon({}, std::nullopt);
      field->setHint({});
      break;
    case Availability::available:
      field->setStatusIcon("check_circle", ColorRole::success);
      field->setHint(available, ColorRole::success);
      break;
    case Availability::taken:
      field->setStatusIcon("cancel", ColorRole::error);
      field->setHint(taken, ColorRole::error);
      break;
    case Availability::failed:
      field->setStatusIcon("wifi_off", ColorRole::warning);
      field->setHint(t().auth.couldNotVerifyConnection, ColorRole::warning);
      break;
  }
}

// Redraws step 1 from the current state and can be called at any time. The rules run without
// force, so fields the user has not touched yet show no message, and the result is not used here.
void SignupWizard::refresh() {
  const auto& a = t().auth;
  updateCheckViews(phone_, phoneCheck_, a.phoneAvailable, a.phoneTaken);
  updateCheckViews(email_, emailCheck_, a.emailAvailable, a.emailTaken);
  updateCheckViews(cnic_, cnicCheck_, a.cnicAvailable, a.cnicTaken);
  validateStep1(false);
}

// Collects what the gate in next() needs: unlike form(), this includes the repeated password and
// the state of the three checks.
onboarding::Step1Values SignupWizard::step1Values() const {
  onboarding::Step1Values v;
  v.fullName = fullName_->text();
  v.phone = phone_->text();
  v.email = email_->text();
  v.cnic = cnic_->text();
  v.password = password_->text();
  v.confirmation = confirm_->text();
  v.phoneCheck = phoneCheck_->state();
  v.emailCheck = emailCheck_->state();
  v.cnicCheck = cnicCheck_->state();
  return v;
}

// A snapshot of both steps for the sign-up call. Texts are taken as they stand, the shop
// description included even when its field is hidden.
onboarding::SignupForm SignupWizard::form() const {
  onboarding::SignupForm f;
  f.fullName = fullName_->text();
  f.phone = phone_->text();
  f.email = email_->text();
  f.cnic = cnic_->text();
  f.password = password_->text();
  f.businessName = businessName_->text();
  f.businessType = businessType_->currentData().toString();
  f.businessOther = businessOther_->text();
  f.address = address_->text();
  f.city = city_->value();
  // No choice leaves the amount unset, which is different from an amount of 0.
  if (sales_->currentIndex() >= 0) f.avgMonthlySales = sales_->currentData().toDouble();
  f.salespersonId = salespersonId_;
  f.referralNote = referralNote_->text();
  return f;
}

bool SignupWizard::validateStep1(bool force) {
  bool ok = true;
  // validate() stands on the left of && on purpose: with `ok` first, the fields after a failing
  // one would be skipped and would not show their messages.
  for (auto* f : {fullName_, phone_, email_, cnic_, password_, confirm_}) ok = f->validate(force) && ok;
  return ok;
}

bool SignupWizard::validateStep2(bool force) {
  bool ok = businessName_->validate(force);
  // The description is checked only for "other". For another type its field is hidden, and a
  // failing rule there would block the step without a visible reason.
  if (businessType_->currentData().toString() == QLatin1String("other")) ok = businessOther_->validate(force) && ok;
  ok = address_->validate(force) && ok;
  ok = city_->validate() && ok;
  return ok;
}

// Negative values become 0, which animateStep() takes as "no animation".
void SignupWizard::setStepTransitionMs(int ms) { transitionMs_ = std::max(0, ms); }

void SignupWizard::showStep(int step) {
  // Compared before the stack is switched, as the two would be equal afterwards. Showing the same
  // step again refreshes the labels but leaves the scroll position alone.
  const bool changed = step != steps_->currentIndex();
  step_ = step;
  steps_->setCurrentIndex(step);
  dots_->setCurrent(step);
  // Steps count from 0 inside and from 1 on screen: step 0 gives current 1 of 2.
  title_->setText(t().auth.stepOf({.current = step + 1, .total = 2}));
  backButton_->setVisible(step == 1);
  primary_->setText(step == 0 ? t().auth.next : t().auth.createShop);
  // A step opens at its top: Next and Back sit at the bottom of a step scrolled down to reach them.
  if (changed && scroll_) scroll_->verticalScrollBar()->setValue(0);
  if (changed) animateStep();  // last: showing the back button above lays the page out again
}

void SignupWizard::animateStep() {
  // A switch still running ends at once: its page goes to its place (and the animation away).
  if (transition_) transition_->setCurrentTime(transition_->duration());
  QWidget* page = steps_->currentWidget();
  // The stack has already put the page in its place, so without a duration or a visible wizard
  // there is nothing left to do.
  if (transitionMs_ <= 0 || !page || !isVisible()) return;
  // The new step fades in while it slides in from 5 % of its width on the reading end side.
  auto* effect = new QGraphicsOpacityEffect(page);
  // The page owns the effect from here on. Resetting it when the animation finishes deletes it,
  // which also spares the page the cost of drawing through it.
  page->setGraphicsEffect(effect);
  // A twentieth of the width is 5 %: with 520 the page starts 26 to the right, or 26 to the left
  // on a right-to-left page.
  const int from = (layoutDirection() == Qt::RightToLeft ? -1 : 1) * steps_->contentsRect().width() / 20;
  QPointer<QWidget> target(page);
  QPointer<QStackedWidget> holder(steps_);
  // The stack may lay the page out again meanwhile: its place is read afresh each frame.
  auto apply = [target, holder, effect, from](double t) {
    if (!target || !holder) return;
    effect->setOpacity(t);
    // The offset shrinks as t grows: with 26 at the start, t = 0.5 leaves 13 and t = 1 puts the
    // page exactly at home.
    const QPoint home = holder->contentsRect().topLeft();
    target->move(home.x() + int(std::lround(from * (1.0 - t))), home.y());
  };
  transition_ = new QVariantAnimation(this);
  transition_->setObjectName("stepTransition");
  transition_->setDuration(transitionMs_);
  transition_->setStartValue(0.0);
  transition_->setEndValue(1.0);
  transition_->setEasingCurve(QEasingCurve::OutCubic);
  connect(transition_, &QVariantAnimation::valueChanged, page, [apply](const QVariant& v) { apply(v.toDouble()); });
  // Also reached when a newer switch moves this animation to its end. It removes the effect, puts
  // the page exactly in place and gives up the pointer, since the animation deletes itself once
  // stopped.
  connect(transition_, &QVariantAnimation::finished, this, [this, target, holder] {
    if (target) {
      target->setGraphicsEffect(nullptr);
      if (holder) target->move(holder->contentsRect().topLeft());
    }
    transition_ = nullptr;
  });
  // Puts the page at its starting point, transparent and shifted, before the animation runs, so it
  // is not seen in its final place first.
  apply(0.0);
  transition_->start(QAbstractAnimation::DeleteWhenStopped);
}

// An empty value hides the card, which keeps its last content unseen. next() and finish() clear
// the error this way before they go on.
void SignupWizard::setError(std::optional<UserFacingError> error) {
  error_ = std::move(error);
  if (error_) errorCard_->setError(*error_);
  errorCard_->setVisible(error_.has_value());
}

void SignupWizard::next() {
  // The result is passed to the gate rather than ending the method here, because the gate picks
  // the message from the form's validity and the state of the checks together.
  const bool formValid = validateStep1(true);
  if (const auto message = onboarding::step1GateMessage(formValid, step1Values())) {
    setError(UserFacingError{*message, WorkFate::notSaved, *message, std::nullopt});
    return;
  }
  setError(std::nullopt);
  showStep(1);
  businessName_->edit()->setFocus();
}

// Only switches the page, so everything typed in step 2 is still there when the user returns.
void SignupWizard::back() {
  if (busy_) return;
  showStep(0);
}

void SignupWizard::createShop() {
  // Validation comes after the busy test and is forced, so even untouched fields show what is
  // missing. finish() runs on by itself from here; its task is not awaited.
  if (busy_ || !validateStep2(true)) return;
  finish();
}

// While busy, the whole form is replaced by the "creating" page. The step underneath is left as it
// was, so after a failure the user finds the same fields again, with the error card set by
// finish().
void SignupWizard::setBusy(bool busy) {
  busy_ = busy;
  outer_->setCurrentIndex(busy ? 1 : 0);
  primary_->setEnabled(!busy);
  backButton_->setEnabled(!busy);
}

}  // namespace zanvo::features
