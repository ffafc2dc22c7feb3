/*
 * Lays out the checkout page and carries its actions from keys and buttons to the cart and the
 * sale service. The order, discount and round-down are read from the shared cart at each redraw,
 * while the method, customer, amount paid now and error are kept here. Cart changes come in
 * through a subscription to refresh(), so the actions that alter the cart do not redraw anything
 * themselves; changes to the screen's own choices call refreshPayment() directly. completeSale()
 * joins both sides in one request and ends in an error box or the sale-complete overlay. Sheets
 * and delayed steps hold a QPointer, since the screen may be gone when they answer.
 */
#include "features/checkout/CheckoutScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "core/navigation/Breakpoint.h"
#include "core/navigation/Routes.h"
#include "core/sale/SaleInput.h"
#include "data/auth/Roles.h"
#include "data/counter/CartController.h"
#include "data/counter/SaleService.h"
#include "features/checkout/CheckoutRules.h"
#include "features/checkout/DiscountSheet.h"
#include "features/checkout/SaleCompleteOverlay.h"
#include "features/checkout/UdhariAmountSheet.h"
#include "i18n/Strings.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/CustomerPickerSheet.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/Flow.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ScreenBar.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// Makes one vertically scrolling column and hands its layout back through `layout`. With no
// horizontal bar and a resizable inner widget, content is fitted to the column's width, so long
// texts have to wrap or elide.
QScrollArea* column(QWidget* parent, QVBoxLayout** layout, int margin) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget;
  *layout = new QVBoxLayout(inner);
  (*layout)->setContentsMargins(margin, margin, margin, margin);
  (*layout)->setSpacing(space::lg);
  // Qt wants the layout in place before setWidget(), which also makes the scroll area the owner of
  // `inner`.
  scroll->setWidget(inner);
  return scroll;
}

// One line of the totals block. The labels belong to `parent` but the row itself has no owner
// until the caller adds it to a layout. Reductions are passed in already negated; `name` becomes
// the amount's object name.
QHBoxLayout* totalRow(const QString& label, double amount, bool strong, const char* name, QWidget* parent) {
  auto* row = new QHBoxLayout;
  auto* l = makeLabel(label, strong ? TextRole::titleMedium : TextRole::bodyLarge, parent);
  l->setWordWrap(true);
  row->addWidget(l, 1);
  auto* a = makeLabel(formatPkr(amount), strong ? TextRole::headlineMedium : TextRole::bodyLarge, parent);
  a->setObjectName(name);
  alignReadingEnd(a);
  if (strong) setTextColor(a, ColorRole::money);
  row->addWidget(a);
  return row;
}

}  // namespace

// Builds the widgets that last as long as the screen; the two calls at the end place and fill
// them, so they must come after everything they touch. container_ is bound through ctx_, because
// the parameter has been moved from by then, and so ctx_ has to stay declared before container_.
// The context's container must not be null.
CheckoutScreen::CheckoutScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), container_(*ctx_.container) {
  setObjectName("checkoutScreen");
  setAttribute(Qt::WA_StyledBackground);
  setSurface(this, Surface::page);
  // Lets the page itself take the keyboard focus, which showEvent() relies on to make the
  // shortcuts work before anything is clicked.
  setFocusPolicy(Qt::StrongFocus);
  // The messenger is set on the shared cart controller and may be called after this screen has
  // closed, so it captures nothing and looks up the snack bar host at each call.
  container_.read(cartProvider).setMessenger([](const QString& message) {
    if (auto* h = SnackBarHost::instance()) h->showMessage(message, SnackKind::error);
  });
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);

  QHBoxLayout* bl = nullptr;
  auto* bar = screenBar(this, &bl);
  auto* back = new QToolButton(bar);
  back->setObjectName("checkoutBack");
  back->setIcon(materialIcon(layoutDirection() == Qt::RightToLeft ? "arrow_forward" : "arrow_back", ColorRole::primary, 22));
  back->setIconSize(QSize(22, 22));
  back->setFixedSize(40, 40);
  back->setToolTip(t().common.back + QStringLiteral(" (Esc)"));
  connect(back, &QToolButton::clicked, this, [this] {
    if (ctx_.router) ctx_.router->go(routes::newSale());
  });
  bl->addWidget(back);
  bl->addWidget(makeLabel(t().checkout.title, TextRole::titleLarge, bar));
  bl->addStretch(1);
  lay->addWidget(bar);
  lay->addWidget(dividerLine(this));

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  // Both columns exist in every layout; applyLayout() decides what goes in them and hides the
  // right one on narrow windows.
  leftScroll_ = column(this, &leftColumn_, space::xl);
  rightScroll_ = column(this, &rightColumn_, space::xl);
  divider_ = new QFrame(this);
  setSurface(divider_, Surface::divider);
  divider_->setFixedWidth(1);
  body->addWidget(leftScroll_, 1);
  body->addWidget(divider_);
  body->addWidget(rightScroll_, 1);
  lay->addLayout(body, 1);

  // Created without a parent on purpose, like payment_ below: applyLayout() takes a parentless
  // summary as the sign that nothing has been placed yet.
  summary_ = new QFrame;
  summary_->setObjectName("orderSummary");
  setSurface(summary_, Surface::card);
  summaryLayout_ = new QVBoxLayout(summary_);
  summaryLayout_->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
  summaryLayout_->setSpacing(space::sm);

  payment_ = new QWidget;
  payment_->setObjectName("paymentForm");
  auto* pl = new QVBoxLayout(payment_);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(space::md);
  pl->addWidget(makeLabel(t().checkout.paymentMethod, TextRole::titleMedium, payment_));
  methods_ = new QGridLayout;
  methods_->setSpacing(space::md);
  const QStringList& codes = paymentMethodCodes();
  // Tiles are stored in the order of the codes, and refreshPayment() pairs them by index. The
  // tooltip's number is the index plus one, matching the digit key bound further down.
  for (int i = 0; i < codes.size(); ++i) {
    const QString code = codes[i];
    auto* tile = new Tappable(payment_, 12);
    tile->setObjectName("method_" + code);
    tile->setToolTip(paymentMethodLabel(code) + QStringLiteral(" (") + QString::number(i + 1) + QLatin1Char(')'));
    tile->setMinimumHeight(76);
    auto* tl = new QVBoxLayout(tile);
    tl->setContentsMargins(space::sm, space::md, space::sm, space::md);
    tl->setSpacing(space::xs);
    tl->addStretch(1);
    auto* icon = new IconLabel(paymentMethodIcon(code), ColorRole::primary, 26, tile);
    // refreshPayment() finds the icon and the label by these object names to recolour them, so a
    // rename has to be made in both places.
    icon->setObjectName("methodIcon");
    tl->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = makeLabel(paymentMethodLabel(code), TextRole::labelLarge, tile);
    label->setObjectName("methodLabel");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    tl->addWidget(label);
    tl->addStretch(1);
    tile->setOnTap([this, code] { selectMethod(code); });
    methodTiles_.push_back(tile);
    // Three tiles to a row: index 4 goes to row 1, column 1.
    methods_->addWidget(tile, i / 3, i % 3);
  }
  // Equal stretch keeps the three columns the same width whatever the length of their labels.
  for (int c = 0; c < 3; ++c) methods_->setColumnStretch(c, 1);
  pl->addLayout(methods_);
  pl->addSpacing(space::sm);
  pl->addWidget(makeLabel(t().checkout.customer, TextRole::titleMedium, payment_));
  customerBox_ = new QWidget(payment_);
  customerLayout_ = new QVBoxLayout(customerBox_);
  customerLayout_->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(customerBox_);
  udhariBar_ = new UdhariSummaryBar(container_, [this] { editUdhari(); }, payment_);
  pl->addWidget(udhariBar_);
  errorBox_ = new QFrame(payment_);
  errorBox_->setObjectName("checkoutError");
  setSurface(errorBox_, Surface::banner, ColorRole::error);
  auto* el = new QHBoxLayout(errorBox_);
  el->setContentsMargins(space::md, space::md, space::md, space::md);
  el->setSpacing(space::sm);
  el->addWidget(new IconLabel("error", ColorRole::error, 20, errorBox_), 0, Qt::AlignTop);
  errorText_ = makeLabel(QString(), TextRole::bodyMedium, errorBox_);
  errorText_->setObjectName("checkoutErrorText");
  errorText_->setWordWrap(true);
  setTextColor(errorText_, ColorRole::error);
  el->addWidget(errorText_, 1);
  pl->addWidget(errorBox_);

  // The complete-sale footer stays in view.
  auto* footer = new QFrame(this);
  setSurface(footer, Surface::raised);
  footer->setProperty(kSnackClearanceProperty, true);  // a shortage bar never hides Complete Sale
  auto* fl = new QHBoxLayout(footer);
  fl->setContentsMargins(space::xl, space::md, space::xl, space::md);
  complete_ = new IconTextButton("check_circle", ColorRole::onPrimary, footer);
  complete_->setObjectName("checkoutComplete");
  setVariant(complete_, "filled");
  complete_->setMinimumHeight(56);
  complete_->setToolTip(QStringLiteral("F12 / Ctrl+Enter"));
  connect(complete_, &QPushButton::clicked, this, [this] { completeSale(); });
  fl->addWidget(complete_);
  auto* topLine = new QFrame(this);
  setSurface(topLine, Surface::divider);
  topLine->setFixedHeight(1);
  lay->addWidget(topLine);
  lay->addWidget(footer);

  // The shortcuts work while the focus is on this screen or one of its children, so another
  // window's keys are left alone.
  auto shortcut = [this](const QKeySequence& keys, std::function<void()> fn) {
    auto* s = new QShortcut(keys, this);
    s->setContext(Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, std::move(fn));
  };
  shortcut(QKeySequence(Qt::Key_F12), [this] { completeSale(); });
  // Qt gives the main Return key and the keypad's Enter different codes, so each needs its own
  // binding.
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { completeSale(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { completeSale(); });
  shortcut(QKeySequence(Qt::Key_F3), [this] { pickCustomer(); });
  shortcut(QKeySequence(Qt::Key_F6), [this] { discountAction(); });
  shortcut(QKeySequence(Qt::Key_F7), [this] { toggleChhoot(); });
  for (int i = 0; i < codes.size(); ++i) {
    const QString code = codes[i];
    // The digit key codes follow one another, so index 0 gives Key_1 and index 4 gives Key_5. This
    // holds for up to nine methods; a tenth would run past Key_9.
    shortcut(QKeySequence(Qt::Key_1 + i), [this, code] { selectMethod(code); });
  }

  // A cart change can touch every part of the page. A role change matters just to the discount
  // chip, which is in the summary.
  subs_.push_back(container_.listen(cartProvider, [this] { refresh(); }));
  subs_.push_back(container_.listen(currentUserRoleProvider, [this] { refreshSummary(); }));
  applyLayout();
  refresh();
}

// The callbacks hold a bare `this`, so the subscriptions go first, while the widgets they would
// redraw still exist.
CheckoutScreen::~CheckoutScreen() { subs_.clear(); }

void CheckoutScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Waits until showing has finished, then takes the focus if no child has claimed it. Without a
  // focus inside the screen its shortcuts would not fire.
  QTimer::singleShot(0, this, [this] {
    if (isVisible() && !focusWidget()) setFocus();
  });
}

bool CheckoutScreen::canDiscount() const {
  // Discounts are tied to the sales.refund permission. The role is read afresh at each call, so a
  // change counts at once for both the chip and the F6 key.
  return roleHasPermission(container_.read(currentUserRoleProvider), QStringLiteral("sales.refund"));
}

// ----- layout -----

void CheckoutScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyLayout();
}

void CheckoutScreen::applyLayout() {
  // The same two blocks are moved between the columns and not rebuilt, so their contents survive a
  // resize. Nothing is done while the mode stays the same, but wide_ starts as true, and the
  // parent test is what lets the first call through on a wide window.
  const bool wide = nav::breakpointForWidth(width()) == nav::Breakpoint::tabletLandscape;
  if (wide == wide_ && summary_->parentWidget()) return;
  wide_ = wide;
  // The blocks are taken out before the columns are cleared, so clearLayout() meets nothing but
  // spacing and stretches. payment_ may be in either column; removing it from the one it is not in
  // does no harm.
  leftColumn_->removeWidget(summary_);
  leftColumn_->removeWidget(payment_);
  rightColumn_->removeWidget(payment_);
  clearLayout(leftColumn_);
  clearLayout(rightColumn_);
  leftColumn_->addWidget(summary_);
  if (wide_) {
    leftColumn_->addStretch(1);
    rightColumn_->addWidget(payment_);
    // Room below the last content, so it scrolls clear of the footer.
    rightColumn_->addSpacing(space::xxl);
    rightColumn_->addStretch(1);
  } else {
    leftColumn_->addWidget(payment_);
    leftColumn_->addSpacing(space::xxl);
    leftColumn_->addStretch(1);
  }
  // Qt hides a widget when it is given a new parent, so both blocks have to be shown again after a
  // move.
  summary_->show();
  payment_->show();
  // Hiding the empty column and the divider gives the left column the full width.
  rightScroll_->setVisible(wide_);
  divider_->setVisible(wide_);
}

// ----- state -----

void CheckoutScreen::refresh() {
  const CartState& s = container_.read(cartProvider).state();
  // Once saleDone_ is set, an empty cart is expected and no longer sends the cashier away.
  if (s.isEmpty() && !saleDone_) {
    // Nothing to pay for (opened empty, or emptied elsewhere): back to the counter.
    if (!leaving_) {
      // Set once and not reset, so several cart changes in a row lead to a single navigation. The
      // move is put off to the event loop because refresh() also runs inside the constructor and
      // inside the cart's notification, where the screen should not be replaced.
      leaving_ = true;
      QPointer<CheckoutScreen> self(this);
      QTimer::singleShot(0, this, [self] {
        // saleDone_ is tested again here: if recording the sale empties the cart, this step is
        // queued before completeSale() gets to set the flag, and going on would pull the screen
        // away from under the overlay.
        if (self && self->ctx_.router && !self->saleDone_) self->ctx_.router->go(routes::newSale());
      });
    }
    return;
  }
  refreshSummary();
  refreshPayment();
}

void CheckoutScreen::setError(std::optional<UserFacingError> error) {
  // An empty optional hides the error box; the redraw also brings the complete button in line with
  // completing_.
  error_ = std::move(error);
  refreshPayment();
}

// Throws the whole summary away and builds it again from the cart, so no row holds anything that
// must outlive a redraw. Labels and buttons made here are children of summary_ and must also be
// put in its layout, or the next clearLayout() would not find them.
void CheckoutScreen::refreshSummary() {
  const CartState& s = container_.read(cartProvider).state();
  const CartTotals totals = s.totals();
  clearLayout(summaryLayout_);
  auto* head = new QHBoxLayout;
  head->addWidget(makeLabel(t().checkout.orderSummary, TextRole::titleMedium, summary_), 1);
  auto* edit = new QPushButton(materialIcon("edit", ColorRole::primary, 16), t().common.edit, summary_);
  edit->setObjectName("summaryEdit");
  setVariant(edit, "text");
  connect(edit, &QPushButton::clicked, this, [this] {
    if (ctx_.router) ctx_.router->go(routes::newSale());
  });
  head->addWidget(edit);
  summaryLayout_->addLayout(head);
  for (const CartItem& item : s.items) {
    auto* row = new QHBoxLayout;
    row->setSpacing(space::md);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // Names are elided to one line, so a long one cannot push the amount out of the column.
    auto* name = new ElidedLabel(item.displayLabel(), summary_);
    name->setObjectName("summaryLine");
    setTextRole(name, TextRole::labelLarge);
    alignReadingStart(name);
    texts->addWidget(name);
    auto* quantity = makeLabel(item.quantityLabel(), TextRole::bodySmall, summary_);
    alignReadingStart(quantity);
    texts->addWidget(quantity);
    row->addLayout(texts, 1);
    auto* amount = makeLabel(formatPkr(item.lineTotal()), TextRole::bodyLarge, summary_);
    amount->setObjectName("summaryLineAmount");
    alignReadingEnd(amount);
    row->addWidget(amount, 0, Qt::AlignTop);
    summaryLayout_->addLayout(row);
  }
  // A deal's price is part of the subtotal, so its line is listed like an item's.
  for (const CartDeal& deal : s.deals) {
    auto* row = new QHBoxLayout;
    row->setSpacing(space::md);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new ElidedLabel(deal.name, summary_);
    name->setObjectName("summaryDeal");
    setTextRole(name, TextRole::labelLarge);
    alignReadingStart(name);
    texts->addWidget(name);
    auto* quantity = makeLabel(QString::number(deal.quantity), TextRole::bodySmall, summary_);
    alignReadingStart(quantity);
    texts->addWidget(quantity);
    row->addLayout(texts, 1);
    auto* amount = makeLabel(formatPkr(deal.lineTotal()), TextRole::bodyLarge, summary_);
    amount->setObjectName("summaryDealAmount");
    alignReadingEnd(amount);
    row->addWidget(amount, 0, Qt::AlignTop);
    summaryLayout_->addLayout(row);
  }
  summaryLayout_->addSpacing(space::sm);
  summaryLayout_->addLayout(totalRow(t().checkout.subtotal, totals.subtotal, false, "summarySubtotal", summary_));
  // A reduction of zero gets no row, and the amount is negated here for display; the cart holds it
  // as a positive number.
  if (totals.riayat > 0)
    summaryLayout_->addLayout(totalRow(t().checkout.riayat, -totals.riayat, false, "summaryDiscount", summary_));
  // The cashier's choice can stay on while the present amount leaves nothing to round, so both are
  // tested.
  if (s.chhoot && totals.chhootAvailable > 0)
    summaryLayout_->addLayout(totalRow(t().checkout.chhoot, -totals.chhootAmount, false, "summaryRounding", summary_));
  auto* rule = new QFrame(summary_);
  setSurface(rule, Surface::divider);
  rule->setFixedHeight(1);
  summaryLayout_->addWidget(rule);
  summaryLayout_->addLayout(totalRow(t().common.total, totals.total, true, "summaryTotal", summary_));
  // The exchange credit is listed below the total and leaves that figure as it is. What changes
  // hands is told by netDue in the sentence that follows.
  if (s.exchange) {
    summaryLayout_->addLayout(totalRow(t().checkout.exchangeCredit({.n = s.exchange->refundReceiptNumber}),
                                       -s.exchange->amount, false, "summaryExchange", summary_));
    const Settlement settle = settlementFor(totals.netDue);
    // netDue is negative when money goes back to the customer, so it is negated for the text: -200
    // reads as 200.
    auto* line = makeLabel(settle == Settlement::even      ? t().checkout.exchangeEven
                           : settle == Settlement::collect ? t().checkout.exchangeCollect({.amount = formatPkr(totals.netDue)})
                                                           : t().checkout.exchangeGiveBack({.amount = formatPkr(-totals.netDue)}),
                           TextRole::labelLarge, summary_);
    line->setObjectName("exchangeSettlement");
    line->setWordWrap(true);
    setTextColor(line, settle == Settlement::even      ? ColorRole::secondary
                       : settle == Settlement::collect ? ColorRole::primary
                                                       : ColorRole::error);
    summaryLayout_->addWidget(line);
  }
  auto* chips = new QWidget(summary_);
  auto* flow = new FlowLayout(chips, 0, space::sm, space::sm);
  // The chip is offered on what is available, whether or not it is taken, and its text is the same
  // in both states. With a subtotal of 1,257, a discount of 50 and 7 available, it reads from
  // 1,207 to 1,200.
  if (totals.chhootAvailable > 0) {
    auto* chhoot = new QPushButton(
        t().checkout.chhootGive({.from = formatPkr(totals.subtotal - totals.riayat),
                                 .to = formatPkr(totals.subtotal - totals.riayat - totals.chhootAvailable)}),
        chips);
    chhoot->setObjectName("chhootChip");
    chhoot->setToolTip(QStringLiteral("F7"));
    setVariant(chhoot, "chip");
    chhoot->setProperty("selected", s.chhoot);
    // A style sheet does not notice a changed property by itself, so the chip is polished again to
    // pick up its selected look.
    repolish(chhoot);
    connect(chhoot, &QPushButton::clicked, this, [this] { toggleChhoot(); });
    flow->addWidget(chhoot);
  }
  if (canDiscount()) {
    // One chip serves both ways, and uses the same test as discountAction(), so the label tells
    // what a press will do.
    const bool has = totals.riayat > 0;
    auto* discount = new QPushButton(materialIcon("sell", ColorRole::secondary, 16),
                                     has ? t().checkout.riayatRemove : t().checkout.riayatAdd, chips);
    discount->setObjectName("discountChip");
    discount->setToolTip(QStringLiteral("F6"));
    setVariant(discount, "chip");
    connect(discount, &QPushButton::clicked, this, [this] { discountAction(); });
    flow->addWidget(discount);
  }
  // With neither chip the container is deleted at once; as a child of summary_ outside any layout,
  // it would otherwise be left behind at each redraw.
  if (flow->count() > 0) summaryLayout_->addWidget(chips);
  else delete chips;
  // refreshPayment() writes this label too, because either function may run without the other.
  complete_->setContent(completing_ ? t().checkout.completing
                                    : t().checkout.completeSale({.amount = formatPkr(totals.total)}));
}

// Recolours the method tiles in place, builds the customer box anew, and sets the udhari bar,
// error box and complete button from the present state. Anything that changes one of those fields
// has to call it.
void CheckoutScreen::refreshPayment() {
  const QStringList& codes = paymentMethodCodes();
  for (size_t i = 0; i < methodTiles_.size(); ++i) {
    Tappable* tile = methodTiles_[i];
    const QString code = codes[int(i)];
    const bool on = code == method_;
    const bool udhari = code == QLatin1String("udhari");
    // Being selected wins over the udhari warning colours, here and in the role below, so a chosen
    // udhari tile looks like any other chosen tile.
    if (on) setSurface(tile, Surface::accent);
    else if (udhari) setSurface(tile, Surface::banner, ColorRole::warning);
    else setSurface(tile, Surface::card);
    tile->setProperty("selected", on);
    const ColorRole role = on ? ColorRole::onPrimary : udhari ? ColorRole::warning : ColorRole::primary;
    if (auto* icon = tile->findChild<IconLabel*>("methodIcon")) icon->setIcon(paymentMethodIcon(code), role);
    if (auto* label = tile->findChild<QLabel*>("methodLabel")) setTextColor(label, role);
  }
  // The customer card.
  clearLayout(customerLayout_);
  // From here on this means the chosen method is udhari; inside the loop the same name was about
  // the tile being drawn.
  const bool udhari = method_ == QLatin1String("udhari");
  if (!customer_) {
    auto* add = new Tappable(customerBox_, 12);
    add->setObjectName("customerAdd");
    add->setToolTip(t().checkout.addCustomer + QStringLiteral(" (F3)"));
    setSurface(add, Surface::card);
    add->setOnTap([this] { pickCustomer(); });
    auto* al = new QHBoxLayout(add);
    al->setContentsMargins(space::lg, space::md, space::md, space::md);
    al->setSpacing(space::md);
    al->addWidget(new IconLabel("person_add", ColorRole::primary, 24, add));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(space::xxs);
    texts->addWidget(makeLabel(t().checkout.addCustomer, TextRole::labelLarge, add));
    // A missing customer is just hinted at here, as a warning for udhari; completeSale() is where
    // the sale is refused.
    auto* second = makeLabel(udhari ? t().checkout.requiredForUdhari : t().checkout.optionalForCash,
                             udhari ? TextRole::labelSmall : TextRole::bodySmall, add);
    second->setObjectName("customerHint");
    if (udhari) setTextColor(second, ColorRole::warning);
    texts->addWidget(second);
    al->addLayout(texts, 1);
    al->addWidget(new IconLabel(layoutDirection() == Qt::RightToLeft ? "chevron_left" : "chevron_right",
                                ColorRole::muted, 22, add));
    customerLayout_->addWidget(add);
  } else {
    auto* card = new QFrame(customerBox_);
    card->setObjectName("customerCard");
    setSurface(card, Surface::banner, ColorRole::primary);
    auto* cl = new QHBoxLayout(card);
    cl->setContentsMargins(space::md, space::md, space::sm, space::md);
    cl->setSpacing(space::md);
    addCustomerIdentity(cl, *customer_, card);
    auto* change = new QToolButton(card);
    change->setObjectName("customerChange");
    change->setIcon(materialIcon("swap_horiz", ColorRole::primary, 20));
    change->setToolTip(t().checkout.change + QStringLiteral(" (F3)"));
    connect(change, &QToolButton::clicked, this, [this] { pickCustomer(); });
    cl->addWidget(change);
    auto* clear = new QToolButton(card);
    clear->setObjectName("customerClear");
    clear->setIcon(materialIcon("close", ColorRole::secondary, 20));
    clear->setToolTip(t().checkout.clear);
    connect(clear, &QToolButton::clicked, this, [this] { clearCustomer(); });
    cl->addWidget(clear);
    customerLayout_->addWidget(card);
  }
  const CartState& s = container_.read(cartProvider).state();
  // The bar needs both the method and a customer, and the second test below guards the dereference
  // of customer_.
  udhariBar_->setVisible(udhari && customer_);
  if (udhari && customer_) udhariBar_->set(s.total(), paidNow_, *customer_);
  errorBox_->setVisible(error_.has_value());
  errorText_->setText(error_ ? error_->message : QString());
  complete_->setEnabled(!completing_);
  complete_->setIconName(completing_ ? QString() : QStringLiteral("check_circle"));
  complete_->setContent(completing_ ? t().checkout.completing
                                    : t().checkout.completeSale({.amount = formatPkr(s.total())}));
}

// ----- actions -----

void CheckoutScreen::selectMethod(const QString& code) {
  // Any choice, even of the same method again, starts the part payment from 0 and drops the old
  // error. This keeps an amount entered for udhari from going along with a later cash sale.
  method_ = code;
  paidNow_ = 0;
  error_.reset();
  refreshPayment();
  if (code != QLatin1String("udhari")) return;
  QPointer<CheckoutScreen> self(this);
  // Delayed until the tap or key has been handled. Another key may have changed the method by
  // then, so it is checked again. Without a customer the picker comes first and leads on to the
  // amount sheet itself.
  QTimer::singleShot(0, this, [self] {
    if (!self || self->method_ != QLatin1String("udhari")) return;
    if (!self->customer_) self->pickCustomer();
    else self->showUdhariSheet();
  });
}

void CheckoutScreen::pickCustomer() {
  QPointer<CheckoutScreen> self(this);
  showCustomerPickerSheet(container_, [self](const std::optional<Customer>& picked) {
    // Closing the picker without a choice keeps the present customer, and an answer that arrives
    // after the screen is hidden or gone is dropped.
    if (!picked || !self || !self->isVisible()) return;
    self->customer_ = picked;
    self->refreshPayment();
    if (self->method_ == QLatin1String("udhari")) {
      // The amount sheet waits for the next turn of the event loop, so it does not open from
      // within the picker's own callback.
      QTimer::singleShot(0, self, [self] {
        if (self) self->showUdhariSheet();
      });
    }
  });
}

void CheckoutScreen::clearCustomer() {
  customer_.reset();
  refreshPayment();
}

void CheckoutScreen::editUdhari() { showUdhariSheet(); }

void CheckoutScreen::showUdhariSheet() {
  // Reached from the summary bar and from delayed steps, so the screen may have been hidden or the
  // customer cleared in the meantime.
  if (!isVisible() || !customer_) return;
  UdhariAmountSheet::Args args;
  // The sheet gets copies of the total and the customer's details, taken as it opens.
  args.total = container_.read(cartProvider).state().total();
  args.customerName = customer_->displayName();
  args.customerId = customer_->id;
  args.creditLimit = customer_->creditLimit;
  QPointer<CheckoutScreen> self(this);
  showUdhariAmountSheet(container_, args, [self](std::optional<double> paid) {
    // No value means the sheet was left without an amount, and the earlier one stands.
    if (!paid || !self || !self->isVisible()) return;
    self->paidNow_ = *paid;
    self->refreshPayment();
  });
}

void CheckoutScreen::toggleChhoot() {
  CartController& cart = container_.read(cartProvider);
  // F7 works even when the chip is not shown, so the chip's condition is checked here again.
  if (cart.state().chhootAvailable() <= 0) return;
  cart.setChhoot(!cart.state().chhoot);
}

void CheckoutScreen::discountAction() {
  // F6 is bound for every role, so the permission has to be checked here and not just when drawing
  // the chip.
  if (!canDiscount()) return;
  CartController& cart = container_.read(cartProvider);
  // A discount already given is removed in one press; otherwise the sheet asks for one and writes
  // it to the cart itself. It is given the subtotal, before any round-down.
  if (cart.state().riayat() > 0) cart.setDiscount(0);
  else showDiscountSheet(container_, cart.state().subtotal());
}

void CheckoutScreen::completeSale() {
  // The button and three key bindings lead here; a call that comes while a sale is being recorded
  // is ignored.
  if (completing_) return;
  // A copy, so the checks and the request describe the same cart even if the live one changes.
  const CartState cart = container_.read(cartProvider).state();
  if (cart.isEmpty()) return;
  const bool udhari = method_ == QLatin1String("udhari");
  // For refusals made before anything is sent: the fate is notSaved and one message fills both
  // text fields.
  auto refusal = [](const QString& message) {
    return UserFacingError{message, WorkFate::notSaved, message, std::nullopt};
  };
  // Both refusals come before completing_ is set, so the button stays enabled and the cashier can
  // correct the choice and press again.
  if (udhari && !customer_) return setError(refusal(t().checkout.udhariNeedsCustomer));
  if (udhari && cart.exchange) return setError(refusal(t().checkout.exchangeNoUdhari));
  completing_ = true;
  error_.reset();
  refreshPayment();
  SaleRequest request;
  if (customer_) request.customerId = customer_->id;
  request.paymentMethod = method_;
  // Sent for every method. selectMethod() puts it at 0, and the udhari sheet is what raises it.
  request.amountPaid = paidNow_;
  request.discount = cart.effectiveDiscount();
  QPointer<CheckoutScreen> self(this);
  // After the try block one of these two is filled: the finished sale or the error to show.
  std::optional<CompletedSale> done;
  std::optional<UserFacingError> failed;
  try {
    done = container_.read(saleServiceProvider).completeSale(request);
  } catch (const std::exception& e) {
    if (auto refused = saleRefusalForUser(e)) {
      failed = *refused;  // the cashier can fix it: shown, not reported
    } else {
      // Not a refusal the cashier can act on, so it is reported as well as turned into a message.
      reportHandled(e, QString(), QStringLiteral("checkout"));
      failed = describeForUser(e);
    }
  }
  // If the screen was destroyed during the call, no member may be touched from here on.
  if (!self) return;
  completing_ = false;
  // The method, customer and amount are left as they were, so the cashier can try again.
  if (!done) {
    setError(failed);
    return;
  }
  // Set before control returns to the event loop, where a navigation queued by refresh() may be
  // waiting to test it.
  saleDone_ = true;
  refreshPayment();
  // The overlay answers with the route to open next; without one the app goes home.
  showSaleCompleteOverlay(container_, *done, [self](std::optional<QString> route) {
    if (self && self->ctx_.router) self->ctx_.router->go(route.value_or(routes::home()));
  });
}

}  // namespace zanvo::features
