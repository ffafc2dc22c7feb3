/*
 * Builds the page of one vendor and keeps it in step with live data. The constructor lays out the
 * sections in one scrolling column, then subscribes to the vendor, payable, credit account, shop
 * type, linked customer and product sizes. Most changes end in refresh(), which reads the current
 * values again and decides what is shown, so no handler has to know what changed. The ledger is a
 * second step: its source can be set once the credit account's id is known. refreshCustomer()
 * fills the card for a customer who is the same party and keeps the id that openUdhari() needs.
 */
#include "features/vendors/VendorDetailScreen.h"

#include "core/format/Format.h"
#include "core/navigation/Location.h"
#include "core/navigation/Routes.h"
#include "core/vendors/VendorPaymentRules.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Clock.h"
#include "data/stock/CatalogueQueries.h"
#include "data/vendors/VendorPayableQueries.h"
#include "data/vendors/VendorQueries.h"
#include "features/vendors/ManageLinksSheet.h"
#include "features/vendors/ReceiveBrowserRules.h"
#include "features/vendors/RestaurantLinks.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/models/RowViews.h"
#include "ui/router/Router.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

namespace {

// Maps one ledger entry to what the row delegate draws. A debit is a receiving and gets a plus
// sign and the warning tone; anything else is shown as a payment with a minus sign and the success
// tone. The sign comes from the entry's kind and is put in front of the formatted amount.
RowView ledgerRow(const CreditLedgerEntry& e) {
  RowView row;
  const QDateTime now = zanvo::clock().now();
  if (e.isDebit()) {
    row.icon = "shopping_cart";
    row.iconTone = Tone::warning;
    // The title falls back in steps: the receipt number if there is one, then the entry's
    // description, then the plain word for a receiving.
    row.title = e.receiptNumber ? t().vendors.receivingNumber({.number = QString::number(*e.receiptNumber)})
                                : (e.description ? ledgerDescriptionText(*e.description) : t().vendors.receiving);
    row.amount = QStringLiteral("+") + formatPkr(e.amount);
    row.amountTone = Tone::warning;
  } else {
    row.icon = "payments";
    row.iconTone = Tone::success;
    row.title = ledgerPaymentTitle(t().vendors.payment, e);
    // U+2212 is the typographic minus sign, not the ASCII hyphen, so text that searches or
    // compares this amount must use the same character.
    row.amount = QString(QChar(0x2212)) + formatPkr(e.amount);
    row.amountTone = Tone::success;
  }
  row.subtitle = formatShortDateTime(e.occurredAt, now);
  return row;
}

// A linked product's tile: bordered, and in the warning colour (border and stock) when low.
class LinkedProductDelegate : public RowDelegate {
public:
  using Sizes = std::function<std::vector<ProductVariant>(const QString&)>;
  // The base class gets a lambda holding its own copy of `sizes`. Bases are initialised before
  // members, so that copy is made before the parameter is moved into sizes_, which paint() uses.
  LinkedProductDelegate(LiveListModel<Product>* model, Sizes sizes, QObject* parent)
      : RowDelegate(
            [model, sizes](const QModelIndex& i) { return view(model->at(i.row()), sizes(model->at(i.row()).id)); },
            RowStyle{.card = true, .gap = 8}, parent),
        model_(model), sizes_(std::move(sizes)) {}

  // Static, so the base class lambda and paint() build the same row from the same inputs; paint()
  // relies on that to find the card's rectangle again.
  static RowView view(const Product& p, const std::vector<ProductVariant>& sizes) {
    RowView v;
    v.icon = p.isWeighed ? QStringLiteral("scale") : QStringLiteral("inventory_2");
    v.title = p.name;
    v.subtitle = p.brand.value_or(QString());
    // A weighed product is passed an empty size list, so its stock text never depends on variants.
    // The low check on the next line still gets the real list.
    v.amount = receiveStockText(p, p.isWeighed ? std::vector<ProductVariant>{} : sizes);
    v.amountTone = linkedProductLow(p, sizes) ? Tone::warning : Tone::neutral;
    return v;
  }

  // Lets the base class draw the whole tile first, then strokes a warning border over it when the
  // product is low. The layout is computed again from the same view, font and direction, so the
  // outline lands on the card just drawn.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    RowDelegate::paint(p, option, index);
    const Product& product = model_->at(index.row());
    if (!linkedProductLow(product, sizes_(product.id))) return;
    const RowView v = view(product, sizes_(product.id));
    const Layout l = layout(option.rect, v, option.font, option.direction);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The path is inset by half a pixel and the pen is 1.5 wide, so the stroke reaches 0.75 to
    // either side: 0.25 outside the card's edge and 1.25 inside it.
    card.addRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->setPen(QPen(toneColor(Tone::warning), 1.5));
    p->setBrush(Qt::NoBrush);
    p->drawPath(card);
    p->restore();
  }

private:
  LiveListModel<Product>* model_;
  Sizes sizes_;
};

}  // namespace

// Creates the widgets from top to bottom, since the order of the addWidget calls is the order on
// the page. The subscriptions and the first refresh() come last because refresh() dereferences
// nearly all the widget members, which have no default values in the class.
VendorDetailScreen::VendorDetailScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), vendorId_(ctx_.match.param(QStringLiteral("vendorId"))) {
  PageParts parts = buildPage(this, t().vendors.vendor, "vendorDetailScreen", [this] {
    if (ctx_.router) ctx_.router->go(routes::vendors());
  });
  title_ = parts.title;
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("vendorDetailScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  content->setObjectName("vendorDetailContent");
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(space::lg, space::md, space::lg, space::md);
  column->setSpacing(space::md);
  scroll->setWidget(content);
  parts.body->addWidget(scroll, 1);

  banner_ = new Tappable(content, 12);
  banner_->setObjectName("vendorReceiveBanner");
  setSurface(banner_, Surface::accent);
  auto* bl = new QHBoxLayout(banner_);
  bl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  bl->setSpacing(space::md);
  bl->addWidget(new IconLabel("shopping_cart", ColorRole::onPrimary, 26, banner_));
  auto* bt = new QVBoxLayout;
  auto* bTitle = makeLabel(t().vendors.receiveStock, TextRole::titleMedium, banner_);
  setTextColor(bTitle, ColorRole::onPrimary);
  auto* bSub = makeLabel(t().vendors.rawAndPackaged, TextRole::bodySmall, banner_);
  bSub->setWordWrap(true);
  setTextColor(bSub, ColorRole::onPrimary);
  bt->addWidget(bTitle);
  bt->addWidget(bSub);
  bl->addLayout(bt, 1);
  // The chevron has to point forward in reading order, so it is chosen by layout direction when
  // the page is built.
  bl->addWidget(new IconLabel(layoutDirection() == Qt::RightToLeft ? "chevron_left" : "chevron_right",
                              ColorRole::onPrimary, 24, banner_));
  // The vendor is read at the moment of the tap, so the name passed on is the current one. While
  // the vendor is still loading or doesn't exist, vendorName is an invalid QVariant, and the
  // receiver has only vendorId to go by.
  banner_->setOnTap([this] {
    if (!ctx_.router) return;
    const auto& v = ctx_.container->read(vendorByIdProvider(vendorId_));
    QVariantMap extra{{"vendorId", vendorId_}};
    extra.insert("vendorName", v.hasValue() && v.value() ? QVariant(v.value()->name) : QVariant());
    ctx_.router->push(routes::receiveRaw(), extra);
  });
  column->addWidget(banner_);
  restaurantLinks_ = new RestaurantLinksBlock(*ctx_.container, vendorId_, content);
  column->addWidget(restaurantLinks_);

  // The card is created without a parent; adding it to the column gives it one. That has to happen
  // before refreshCustomer() can show it, because a visible widget without a parent is a window of
  // its own.
  customer_ = buildCustomerCard();
  column->addWidget(customer_);

  payable_ = new QFrame(content);
  payable_->setObjectName("vendorPayableCard");
  setSurface(payable_, Surface::banner, ColorRole::error);
  auto* pl = new QHBoxLayout(payable_);
  pl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  pl->setSpacing(space::md);
  pl->addWidget(new IconLabel("account_balance_wallet", ColorRole::error, 26, payable_));
  auto* owes = makeLabel(t().vendors.youOweThisVendor, TextRole::titleSmall, payable_);
  owes->setWordWrap(true);
  setTextColor(owes, ColorRole::error);
  pl->addWidget(owes, 1);
  owedLabel_ = makeLabel(QString(), TextRole::headlineMedium, payable_);
  owedLabel_->setObjectName("vendorOwed");
  keepLatin(owedLabel_);  // an amount alone
  setTextColor(owedLabel_, ColorRole::error);
  setTextWeight(owedLabel_, 700);
  pl->addWidget(owedLabel_);
  column->addWidget(payable_);
  pay_ = new IconTextButton("payments", ColorRole::onPrimary, content);
  pay_->setObjectName("vendorRecordPayment");
  static_cast<IconTextButton*>(pay_)->setContent(t().vendors.recordPayment);
  setVariant(pay_, "filled");
  connect(pay_, &QPushButton::clicked, this, [this] {
    if (ctx_.router) ctx_.router->push(routes::vendorPayment(vendorId_));
  });
  column->addWidget(pay_);

  ledgerTitle_ = sectionTitle(t().vendors.ledger, content);
  column->addWidget(ledgerTitle_);
  // Entries are keyed by their id. The model starts without a source; refresh() gives it one when
  // the vendor's credit account is known.
  ledger_ = new LiveListModel<CreditLedgerEntry>(
      *ctx_.container, [](const CreditLedgerEntry& e) { return e.id; }, this);
  auto* delegate = new RowDelegate([this](const QModelIndex& i) { return ledgerRow(ledger_->at(i.row())); },
                                   RowStyle{.card = false}, this);
  ledgerList_ = new LiveListView(ledger_, delegate, content);
  ledgerList_->setObjectName("vendorLedger");
  setSurface(ledgerList_, Surface::card);
  fitListToRows(ledgerList_, delegate);
  // The ledger's title and list are shown according to its row count, so rows coming or going must
  // run refresh() as well as a change of status.
  connect(ledger_, &LiveListModelBase::statusChanged, this, [this] { refresh(); });
  connect(ledger_, &QAbstractItemModel::rowsInserted, this, [this] { refresh(); });
  connect(ledger_, &QAbstractItemModel::rowsRemoved, this, [this] { refresh(); });
  column->addWidget(ledgerList_);

  productsSection_ = buildLinkedProducts();
  column->addWidget(productsSection_);
  column->addStretch(1);

  receive_ = new IconTextButton("add_shopping_cart", ColorRole::onPrimary, this);
  receive_->setObjectName("vendorAddReceiving");
  receive_->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above it
  static_cast<IconTextButton*>(receive_)->setContent(t().vendors.addNewReceiving);
  setVariant(receive_, "filled");
  connect(receive_, &QPushButton::clicked, this, [this] {
    if (ctx_.router) ctx_.router->push(routes::vendorReceive(vendorId_));
  });
  auto* row = new QHBoxLayout;
  row->setContentsMargins(space::lg, space::sm, space::lg, space::lg);
  row->addStretch(1);
  row->addWidget(receive_);
  parts.body->addLayout(row);

  state::ProviderContainer& c = *ctx_.container;
  // The callbacks capture `this` and touch widgets from all over the page, so a new subscription
  // belongs here, after everything is built. The vendor, payable, account and shop type share
  // refresh().
  subs_.push_back(c.listen(vendorByIdProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(c.listen(vendorPayableProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(c.listen(vendorCreditAccountProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(c.listen(isRestaurantProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(customerForVendorProvider(vendorId_), [this] { refreshCustomer(); }));
  // Sizes are not part of the product rows, so a change in them doesn't alter the model.
  // Repainting the viewport is enough, as the delegate looks the sizes up again while it draws.
  subs_.push_back(c.listen(variantsByProductProvider, [this] { productsList_->list()->viewport()->update(); }));
  refresh();
  refreshCustomer();
}

// Members are destroyed before the QWidget base deletes its children, so subs_ goes while the
// widgets its callbacks use still exist.
VendorDetailScreen::~VendorDetailScreen() = default;

// Builds the card with empty texts and hidden. refreshCustomer() fills customerOwes_ and
// customerHint_ and decides whether the card appears.
QFrame* VendorDetailScreen::buildCustomerCard() {
  auto* card = new QFrame;
  card->setObjectName("vendorAlsoCustomer");
  setSurface(card, Surface::card);
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(space::lg, space::md, space::lg, space::sm);
  l->setSpacing(space::xs);
  auto* head = new QHBoxLayout;
  head->setSpacing(space::sm);
  head->addWidget(new IconLabel("storefront", ColorRole::primary, 22, card));
  auto* title = makeLabel(t().ui.alsoYourCustomer, TextRole::titleSmall, card);
  setTextWeight(title, 700);
  head->addWidget(title, 1);
  customerOwes_ = makeLabel(QString(), TextRole::bodyMedium, card);
  customerOwes_->setObjectName("vendorCustomerOwes");
  head->addWidget(customerOwes_);
  l->addLayout(head);
  customerHint_ = makeLabel(QString(), TextRole::bodySmall, card);
  customerHint_->setWordWrap(true);
  setTextColor(customerHint_, ColorRole::secondary);
  l->addWidget(customerHint_);
  auto* open = headerTextAction("receipt_long", t().ui.openUdhari, "vendorOpenUdhari", card, [this] { openUdhari(); });
  auto* openRow = new QHBoxLayout;
  openRow->setContentsMargins(0, 0, 0, 0);
  openRow->addWidget(open);
  openRow->addStretch(1);
  l->addLayout(openRow);
  card->hide();
  return card;
}

// Builds the heading with its manage action, the box for "nothing linked" and the product list.
// The box and the list share the same place: refresh() shows one or the other by row count, and
// hides the whole section for restaurants.
QWidget* VendorDetailScreen::buildLinkedProducts() {
  auto* section = new QWidget;
  section->setObjectName("vendorLinkedProducts");
  auto* l = new QVBoxLayout(section);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(space::sm);
  auto* head = new QHBoxLayout;
  head->addWidget(sectionTitle(t().vendors.linkedProducts, section), 1);
  links_ = headerTextAction("link", t().vendors.manage, "vendorManageLinks", section, [this] {
    // The sheet is made without a parent and handed to BottomSheet, which shows it over the host's
    // window, or over this widget's own window when the context has no host.
    auto* sheet = new ManageLinksSheet(*ctx_.container, vendorId_);
    BottomSheet::show(sheet, SheetOptions{.maxWidth = 640, .maxHeightFraction = 0.8},
                      ctx_.host ? ctx_.host->window() : window());
  });
  head->addWidget(links_);
  l->addLayout(head);

  noProducts_ = new QFrame(section);
  noProducts_->setObjectName("vendorNoProducts");
  setSurface(noProducts_, Surface::card);
  auto* nl = new QVBoxLayout(noProducts_);
  nl->setContentsMargins(space::lg, space::xl, space::lg, space::xl);
  nl->setSpacing(space::sm);
  nl->addWidget(new IconLabel("inventory_2", ColorRole::muted, 40, noProducts_), 0, Qt::AlignHCenter);
  auto* none = makeLabel(t().vendors.noProductsLinked, TextRole::titleSmall, noProducts_);
  none->setAlignment(Qt::AlignCenter);
  none->setWordWrap(true);
  nl->addWidget(none);
  auto* hint = makeLabel(t().vendors.tapManageToLink, TextRole::bodySmall, noProducts_);
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  setTextColor(hint, ColorRole::secondary);
  nl->addWidget(hint);
  l->addWidget(noProducts_);

  products_ = new LiveListModel<Product>(
      *ctx_.container, [](const Product& p) { return p.id; }, this);
  // The delegate gets a lookup rather than a list of sizes, so what it draws follows the
  // provider's current value instead of a copy taken when the page was built.
  auto* delegate = new LinkedProductDelegate(
      products_,
      [this](const QString& id) { return ctx_.container->read(variantsByProductProvider).byProduct.value(id); }, this);
  productsList_ = new LiveListView(products_, delegate, section);
  productsList_->setObjectName("vendorLinkedProductsList");
  fitListToRows(productsList_, delegate);
  // The height fitting is attached before the source, so the first rows already resize the list.
  // The refresh() connections come after it: a signal raised inside setSource() would otherwise
  // run refresh() while productsSection_ and receive_ are still unset.
  products_->setSource(vendorLinkedProductsProvider(vendorId_));
  connect(products_, &LiveListModelBase::statusChanged, this, [this] { refresh(); });
  connect(products_, &QAbstractItemModel::rowsInserted, this, [this] { refresh(); });
  connect(products_, &QAbstractItemModel::rowsRemoved, this, [this] { refresh(); });
  l->addWidget(productsList_);
  return section;
}

// Derives the page from the providers' current values and can be run any number of times. It is
// reached from subscriptions and from both models' signals, so whatever it does to a model must
// not set it off endlessly.
void VendorDetailScreen::refresh() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& v = c.read(vendorByIdProvider(vendorId_));
  title_->setText(v.hasValue() && v.value() ? v.value()->name : QString(t().vendors.vendor));
  // The shop type picks one of two ways into a receiving: restaurants get the banner and the
  // linked items block, other shops get the receive button and the linked products.
  const bool restaurant = c.read(isRestaurantProvider);
  banner_->setVisible(restaurant);
  restaurantLinks_->setVisible(restaurant);
  receive_->setVisible(!restaurant);
  productsSection_->setVisible(!restaurant);
  // A payable that has no value yet counts as 0, so the debt card and the pay button stay hidden
  // until an amount is known.
  const double owed = c.read(vendorPayableProvider(vendorId_)).valueOr(0.0);
  const bool owes = owesSomething(owed);
  payable_->setVisible(owes);
  pay_->setVisible(owes);
  owedLabel_->setText(formatPkr(owed));
  const auto& account = c.read(vendorCreditAccountProvider(vendorId_));
  const QString accountId = account.hasValue() && account.value() ? account.value()->id : QString();
  // The source is replaced only when the account id changes. accountId_ is stored first, so if
  // setSource() or setRows() emits and re-enters refresh(), the ids already match and the nested
  // call leaves the model alone. Storing it afterwards could recurse.
  if (accountId != accountId_) {
    accountId_ = accountId;
    if (!accountId_.isEmpty())
      ledger_->setSource(vendorLedgerProvider(accountId_));
    else
      ledger_->setRows({});
  }
  // Read after the source switch above, so the count belongs to the current account. The id check
  // keeps the ledger hidden when there is no account, whatever the model holds.
  const bool hasLedger = !accountId_.isEmpty() && ledger_->rowCount() > 0;
  ledgerTitle_->setVisible(hasLedger);
  ledgerList_->setVisible(hasLedger);
  const bool anyProduct = products_->rowCount() > 0;
  noProducts_->setVisible(!anyProduct);
  productsList_->setVisible(anyProduct);
  // The customer card also depends on the vendor being loaded, and the vendor subscription calls
  // just refresh(), so the card has to be updated from here too.
  refreshCustomer();
}

// The card needs both a loaded vendor and a linked customer. If either is absent, it is hidden and
// the stored id is cleared, so openUdhari() can't lead to a customer who is no longer linked.
void VendorDetailScreen::refreshCustomer() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& vendor = c.read(vendorByIdProvider(vendorId_));
  const auto& linked = c.read(customerForVendorProvider(vendorId_));
  const bool show = vendor.hasValue() && vendor.value() && linked.hasValue() && linked.value();
  customer_->setVisible(show);
  if (!show) {
    customerId_.clear();
    return;
  }
  const CustomerForVendor& cv = *linked.value();
  customerId_ = cv.customer.id;
  if (owesSomething(cv.owesUs)) {
    customerOwes_->setText(t().ui.theyOweYou({.amount = formatPkr(cv.owesUs)}));
    setTextColor(customerOwes_, ColorRole::warning);
    setTextWeight(customerOwes_, 700);
  } else {
    // Both branches set text, colour and weight. If this one set the text alone, a customer going
    // from a debt to nothing owed would keep the bold warning style.
    customerOwes_->setText(t().ui.nothingOwed);
    setTextColor(customerOwes_, ColorRole::muted);
    setTextWeight(customerOwes_, 400);
  }
  customerHint_->setText(
      QStringLiteral("Sell to them from checkout by picking \"%1\".").arg(cv.customer.displayName()));
}

// Public, so it can be called while the card is hidden; the empty id then makes it do nothing. The
// ledger route is also given this vendor's own route.
void VendorDetailScreen::openUdhari() {
  if (!ctx_.router || customerId_.isEmpty()) return;
  ctx_.router->go(routes::customerLedger(customerId_, routes::vendorDetail(vendorId_)));
}

}  // namespace zanvo::features
