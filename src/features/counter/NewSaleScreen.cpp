/*
 * Runs the new-sale screen, joining the product browser, the cart and scanner input. A tap, scan
 * or submitted code is resolved in the current catalogue, then goes straight to CartController or
 * to a sheet asking for a weight or size. Provider changes come back through subscriptions that
 * refill the browser, title bar and exchange banner. The constructor builds the widgets before it
 * listens, restores the search and applies the layout, because those steps use them. Keys arrive
 * through an event filter on the whole application, which the destructor removes first.
 */
#include "features/counter/NewSaleScreen.h"

#include "core/format/Format.h"
#include "core/navigation/Breakpoint.h"
#include "core/navigation/Routes.h"
#include "data/counter/CartController.h"
#include "data/stock/CatalogueQueries.h"
#include "data/stock/DealQueries.h"
#include "data/shared/Session.h"
#include "data/settings/ShopSettings.h"
#include "features/counter/CartPane.h"
#include "features/counter/ProductBrowser.h"
#include "features/counter/VariantPickerSheet.h"
#include "features/counter/WeightEntrySheet.h"
#include "i18n/Strings.h"
#include "ui/common/AuthActions.h"
#include "ui/common/UiClock.h"
#include "ui/router/Router.h"
#include "ui/sync/SyncFeed.h"
#include "ui/sync/SyncWidgets.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/ScanCapture.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

// A missing row counts as not a salesperson, so the title bar shows its back button and title
// until the user's row has been read.
bool isSalespersonRow(const std::optional<QVariantMap>& row) {
  return row && row->value(QStringLiteral("role")).toString() == QLatin1String("salesperson");
}

// Gives the first space-separated word of full_name. A name without a space comes back whole; no
// row or no name gives an empty string.
QString greetingName(const std::optional<QVariantMap>& row) {
  if (!row) return {};
  const QString full = row->value(QStringLiteral("full_name")).toString();
  return full.split(QLatin1Char(' ')).value(0);
}

// A waving hand (U+1F44B) in the translated greeting is taken out, since the title bar draws it as
// an icon. The character does not fit in one 16-bit QChar, hence the conversion from UCS-4.
// Trimming drops the space it may leave at an end.
QString greetingText(const std::optional<QVariantMap>& row) {
  QString text = t().sale.hello({.name = greetingName(row)});
  text.remove(QString::fromUcs4(U"\U0001F44B"));
  return text.trimmed();
}

// Only the text of the message is shortened; the lookup uses the full code. A code of 40
// characters is shown whole, and one of 60 as its first 40 and an ellipsis.
QString shownCode(const QString& code) {
  constexpr int kShown = 40;
  return code.size() <= kShown ? code : code.left(kShown) + QStringLiteral("…");
}

namespace {

// What the screen had in its search and category when it opened checkout, so coming back
// from checkout finds them as they were. Any other way in starts afresh.
struct BrowseStash {
  QString query;
  std::optional<QString> category;
  bool valid = false;
};
// Kept in a function-level static so that it outlives the screen that filled it and is there for
// the next one.
BrowseStash& stash() {
  static BrowseStash s;
  return s;
}
// Each new screen calls this, but a router is connected only once. The QPointer turns null if that
// router is deleted, so a later one is connected afresh.
void watchStash(Router* router) {
  static QPointer<Router> watched;
  if (!router || watched == router) return;
  watched = router;
  QObject::connect(router, &Router::changed, router, [router] {
    const QString path = router->path();
    // Moving between the sale and checkout keeps the stash. A detour such as checkout, home, sale
    // drops it at home, and the sale opens with an empty search.
    if (path != routes::checkout() && path != routes::newSale()) stash().valid = false;
  });
}

QToolButton* barButton(const QString& icon, const QString& tip, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(materialIcon(icon, ColorRole::primary, 22));
  b->setIconSize(QSize(22, 22));
  b->setToolTip(tip);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedSize(40, 40);
  return b;
}

// The modifiers are compared as a whole, so Shift+Esc or Alt+Shift+Left does not count as back.
bool isBackKey(const QKeyEvent* k) {
  return (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) ||
         (k->key() == Qt::Key_Left && k->modifiers() == Qt::AltModifier);
}

}  // namespace

NewSaleScreen::NewSaleScreen(ScreenContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), container_(*ctx_.container) {
  setObjectName("newSaleScreen");
  setAttribute(Qt::WA_StyledBackground);
  setSurface(this, Surface::page);
  // The function captures nothing of this screen and looks the snack bar up when a message comes,
  // so it can still be called after the screen is gone.
  container_.read(cartProvider).setMessenger([](const QString& message) {
    if (auto* h = SnackBarHost::instance()) h->showMessage(message, SnackKind::error);
  });
  watchStash(ctx_.router);

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(buildTitleBar());
  auto* line = new QFrame(this);
  setSurface(line, Surface::divider);
  line->setFixedHeight(1);
  lay->addWidget(line);
  lay->addWidget(new DroppedWritesBanner(SyncFeed::instance(), this));
  lay->addWidget(buildExchangeBanner());
  lay->addWidget(buildBody(), 1);
  wireShortcuts();
  qApp->installEventFilter(this);
  // The scan capture follows the focus itself: focus landing outside a text field, and a menu
  // or sheet closing, give it back to the capture.
  listenToSources();
  if (stash().valid) {
    browser_->setCategory(stash().category);
    browser_->setQuery(stash().query);
    // The stash is used once. A later screen that was not reached by way of openCheckout() then
    // starts with a clear search.
    stash().valid = false;
  }
  refreshCart();
  refreshUser();
  applyLayout();
}

// Holds the parts for both kinds of user: back button and title, or greeting, lock and menu for a
// salesperson. Everything is built here, and refreshUser() shows one set or the other, so a change
// of role needs no rebuilding.
QWidget* NewSaleScreen::buildTitleBar() {
  titleBar_ = new QWidget(this);
  titleBar_->setObjectName("saleTitleBar");
  setSurface(titleBar_, Surface::raised);
  auto* tb = new QHBoxLayout(titleBar_);
  tb->setContentsMargins(space::sm, space::xs, space::sm, space::xs);
  tb->setSpacing(space::xs);
  back_ = barButton(layoutDirection() == Qt::RightToLeft ? "arrow_forward" : "arrow_back",
                    t().common.back + QStringLiteral(" (Esc)"), "saleBack", titleBar_);
  connect(back_, &QToolButton::clicked, this, [this] { leave(); });
  tb->addWidget(back_);
  title_ = makeLabel(t().nav.newSale, TextRole::titleLarge, titleBar_);
  tb->addWidget(title_);
  tb->addWidget(buildHello());
  tb->addStretch(1);
  clear_ = barButton("remove_shopping_cart", t().sale.clearCart, "saleClearCart", titleBar_);
  connect(clear_, &QToolButton::clicked, this, [this] { askClearCart(); });
  tb->addWidget(clear_);
  lock_ = barButton("lock", t().ui.lock, "saleLock", titleBar_);
  connect(lock_, &QToolButton::clicked, this, [this] { ScreenRegistry::instance().run(ui::action::lockNow, ctx_); });
  tb->addWidget(lock_);
  more_ = barButton("more_vert", t().ui.more, "saleMore", titleBar_);
  more_->setPopupMode(QToolButton::InstantPopup);
  more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  auto* menu = new QMenu(more_);
  menu->addAction(t().settings.myProfile, this, [this] {
    if (ctx_.router) ctx_.router->go(routes::profile());
  });
  menu->addAction(t().nav.signOut, this, [this] { signOut(); });
  more_->setMenu(menu);
  tb->addWidget(more_);
  return titleBar_;
}

QWidget* NewSaleScreen::buildHello() {
  helloBox_ = new QWidget(titleBar_);
  auto* hb = new QVBoxLayout(helloBox_);
  hb->setContentsMargins(space::sm, 0, 0, 0);
  hb->setSpacing(space::xxs);
  auto* helloRow = new QHBoxLayout;
  helloRow->setSpacing(space::xs);
  hello_ = makeLabel(QString(), TextRole::titleMedium, helloBox_);
  hello_->setObjectName("saleHello");
  helloRow->addWidget(hello_);
  // The greeting's wave as an icon: the program's fonts have no colour emoji.
  helloRow->addWidget(new IconLabel("waving_hand", ColorRole::warning, 20, helloBox_));
  helloRow->addStretch(1);
  hb->addLayout(helloRow);
  hb->addWidget(new SyncChip(SyncFeed::instance(), helloBox_), 0, Qt::AlignLeading);
  return helloBox_;
}

QWidget* NewSaleScreen::buildExchangeBanner() {
  exchange_ = new QFrame(this);
  exchange_->setObjectName("exchangeBanner");
  setSurface(exchange_, Surface::strip, ColorRole::primary);
  auto* eb = new QHBoxLayout(exchange_);
  eb->setContentsMargins(space::lg, space::sm, space::md, space::sm);
  eb->setSpacing(space::md);
  eb->addWidget(new IconLabel("swap_horiz", ColorRole::primary, 22, exchange_));
  exchangeText_ = makeLabel(QString(), TextRole::labelLarge, exchange_);
  exchangeText_->setObjectName("exchangeText");
  exchangeText_->setWordWrap(true);
  eb->addWidget(exchangeText_, 1);
  auto* cancelExchange = new QPushButton(t().checkout.exchangeCancel, exchange_);
  cancelExchange->setObjectName("exchangeCancel");
  setVariant(cancelExchange, "text");
  connect(cancelExchange, &QPushButton::clicked, this, [this] {
    CartController& cart = container_.read(cartProvider);
    // Taken as a copy: clearExchange() changes the cart state, and the amount is still needed for
    // the message afterwards.
    const auto credit = cart.state().exchange;
    if (!credit) return;
    cart.clearExchange();
    SnackOptions o;
    o.durationMs = 8000;
    if (auto* h = SnackBarHost::instance())
      h->showMessage(t().checkout.exchangeCancelled({.amount = formatPkr(credit->amount)}), SnackKind::success, o);
  });
  eb->addWidget(cancelExchange);
  return exchange_;
}

// The browser and the cart (or the footer), all inside the scan capture so a scan is caught
// wherever the focus is, text fields aside.
QWidget* NewSaleScreen::buildBody() {
  auto* body = new QWidget;
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(0);
  auto* panes = new QHBoxLayout;
  panes->setContentsMargins(0, 0, 0, 0);
  panes->setSpacing(0);
  BrowserActions actions;
  actions.tap = [this](int i) { tapProduct(i); };
  // Codes submitted in the browser and codes caught by the scan capture end in the same function,
  // so both are looked up and added alike.
  actions.submit = [this](const QString& code) { addScannedBarcode(code); };
  actions.addDeal = [this](const Deal& d) { addDeal(d); };
  browser_ = new ProductBrowser(actions, body);
  // The stretch factors share the width 65 to 35 as far as the panes' minimum sizes allow, about
  // 650 and 350 of 1001 pixels with the divider taking 1. When the cart pane is hidden the browser
  // gets it all.
  panes->addWidget(browser_, 65);
  divider_ = new QFrame(body);
  setSurface(divider_, Surface::divider);
  divider_->setFixedWidth(1);
  panes->addWidget(divider_);
  cartPane_ = new CartPane(container_, [this] { openCheckout(); }, body);
  panes->addWidget(cartPane_, 35);
  bl->addLayout(panes, 1);
  footer_ = new PhoneCartFooter(
      container_, [this] { openCheckout(); },
      [this] { openCartSheet(container_, [this] { openCheckout(); }); }, body);
  bl->addWidget(footer_);
  scan_ = new ScanCapture([this](const QString& code) { addScannedBarcode(code); }, body, true, this);
  return scan_;
}

void NewSaleScreen::wireShortcuts() {
  auto shortcut = [this](const QKeySequence& keys, std::function<void()> fn) {
    auto* s = new QShortcut(keys, this);
    // The keys work while the focus is on this screen or on a widget inside it.
    s->setContext(Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, std::move(fn));
  };
  shortcut(QKeySequence(Qt::Key_F2), [this] { browser_->focusSearch(); });
  shortcut(QKeySequence(Qt::Key_F12), [this] { openCheckout(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { openCheckout(); });
  // Qt reports the main Return key and the number pad's Enter as different keys, so both are
  // bound.
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { openCheckout(); });
  shortcut(QKeySequence(Qt::Key_F4), [this] { cartPane_->promptLast(); });
}

// Feeds the browser and the cart from the store, and fills them once now.
void NewSaleScreen::listenToSources() {
  subs_.push_back(container_.listen(productsProvider, [this] { scheduleCatalogue(); }));
  subs_.push_back(container_.listen(variantsByProductProvider, [this] { scheduleCatalogue(); }));
  // The rank is read when the grid is filtered; a change of it alone re-sorts nothing.
  subs_.push_back(container_.listen(productSalesRankProvider, [this] { browser_->setRank(container_.read(productSalesRankProvider)); }));
  subs_.push_back(container_.listen(categoriesProvider, [this] {
    browser_->setCategories(container_.read(categoriesProvider).valueOr({}));
  }));
  // Either the switch or the list may change first, so both subscriptions run this one function,
  // which reads both. With deals switched off the browser is given an empty list.
  auto deals = [this] {
    const bool visible = container_.read(dealsVisibleProvider);
    browser_->setDeals(visible ? container_.read(dealsProvider).valueOr({}) : std::vector<Deal>{});
  };
  subs_.push_back(container_.listen(dealsVisibleProvider, deals));
  subs_.push_back(container_.listen(dealsProvider, deals));
  subs_.push_back(container_.listen(cartProvider, [this] { refreshCart(); }));
  subs_.push_back(container_.listen(currentUserRowProvider, [this] { refreshUser(); }));
  connect(&SyncFeed::instance(), &SyncFeed::statusChanged, this, [this] { refreshGridPage(); });
  browser_->setCategories(container_.read(categoriesProvider).valueOr({}));
  deals();
  rebuildCatalogue();
}

NewSaleScreen::~NewSaleScreen() {
  // The application's focus signal must not reach this screen while its widgets are torn down.
  if (qApp) {
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
  }
  subs_.clear();
}

// ----- data -----

void NewSaleScreen::scheduleCatalogue() {
  if (cataloguePending_) return;
  cataloguePending_ = true;
  // The products and the sizes often change in one pass: one rebuild for both.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so a change that arrives during it schedules another one instead
    // of being lost.
    cataloguePending_ = false;
    rebuildCatalogue();
  });
}

// Makes a new catalogue rather than changing the old one, and hands the same object to the
// browser. The product indexes the browser reports on a tap are positions in it, so catalogue_ and
// the browser's copy must be replaced together.
void NewSaleScreen::rebuildCatalogue() {
  std::vector<Product> products = container_.read(productsProvider).valueOr({});
  VariantsByProduct sizes = container_.read(variantsByProductProvider);
  catalogue_ = std::make_shared<const SaleCatalogue>(std::move(products), std::move(sizes));
  browser_->setCatalogue(catalogue_, container_.read(productSalesRankProvider));
  refreshGridPage();
  scheduleFocusRule();
}

void NewSaleScreen::refreshGridPage() {
  // An empty grid is "no products" only once the first sync is done and the list has been read.
  const auto& s = SyncFeed::instance().status();
  // No sync status yet counts as not ready, just like a first sync still under way.
  browser_->setReady(s && s->hasSynced && !container_.read(productsProvider).isLoading());
}

void NewSaleScreen::scheduleFocusRule() { scan_->scheduleFocusRule(); }

// Finds a product by id in the catalogue of this moment and returns a copy. The weight sheet is
// given this as a function, so it can ask for the current data while it is open; no value means
// the product is no longer in the catalogue.
std::optional<Product> NewSaleScreen::liveRow(const QString& productId) const {
  if (!catalogue_) return std::nullopt;
  const auto i = catalogue_->indexOf(productId);
  if (!i) return std::nullopt;
  return catalogue_->product(*i);
}

// Only the clear button and the exchange banner are brought up to date here; the cart pane and the
// footer have cart subscriptions of their own.
void NewSaleScreen::refreshCart() {
  const CartState& s = container_.read(cartProvider).state();
  clear_->setVisible(s.isNotEmpty());
  refreshExchange();
}

void NewSaleScreen::refreshExchange() {
  const auto& credit = container_.read(cartProvider).state().exchange;
  exchange_->setVisible(credit.has_value());
  if (credit)
    exchangeText_->setText(t().checkout.exchangeCredit({.n = credit->refundReceiptNumber}) + QStringLiteral(": ") +
                           formatPkr(credit->amount));
}

void NewSaleScreen::refreshUser() {
  const auto& row = container_.read(currentUserRowProvider);
  // A row still loading or failed is treated as no user, which gives the bar for users who are not
  // salespeople.
  const std::optional<QVariantMap> user = row.hasValue() ? row.value() : std::nullopt;
  salesperson_ = isSalespersonRow(user);
  back_->setVisible(!salesperson_);
  title_->setVisible(!salesperson_);
  helloBox_->setVisible(salesperson_);
  lock_->setVisible(salesperson_);
  more_->setVisible(salesperson_);
  hello_->setText(greetingText(user));
  // The greeting has the sync chip beneath it, so the salesperson's bar needs more height than a
  // single title line.
  titleBar_->setMinimumHeight(salesperson_ ? 64 : 52);
}

// ----- layout -----

void NewSaleScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyLayout();
}

// Only the tabletLandscape breakpoint counts as wide. The pane and the footer get opposite answers
// from it, so they are not shown together. The grid has 2 columns on a phone, 4 at tabletPortrait
// and 5 otherwise.
void NewSaleScreen::applyLayout() {
  const nav::Breakpoint b = nav::breakpointForWidth(width());
  wide_ = b == nav::Breakpoint::tabletLandscape;
  cartPane_->setVisible(wide_);
  divider_->setVisible(wide_);
  footer_->setNarrow(!wide_);
  browser_->setColumns(b == nav::Breakpoint::phone ? 2 : b == nav::Breakpoint::tabletPortrait ? 4 : 5);
}

// ----- adding -----

void NewSaleScreen::addSize(const Product& product, const ProductVariant& size) {
  // A result that holds something is a refusal. The controller reports it through the messenger
  // set in the constructor, so only a success is announced here.
  const CartResult refused = container_.read(cartProvider).addVariant(product, size);
  if (!refused) flashAdded(product.name);
}

void NewSaleScreen::flashAdded(const QString& name) {
  auto* h = SnackBarHost::instance();
  if (!h) return;
  SnackOptions o;
  o.durationMs = 700;
  o.bottomOffset = 140;
  h->showMessage(t().sale.added({.name = name}), SnackKind::success, o);
}

// Blank codes, and codes that come before the first catalogue, are dropped. The match holds
// indexes into the catalogue it was looked up in, so they are used at once and not kept.
void NewSaleScreen::addScannedBarcode(const QString& raw) {
  const QString code = raw.trimmed();
  if (code.isEmpty() || !catalogue_) return;
  using Kind = SaleCatalogue::ScanMatch::Kind;
  const SaleCatalogue::ScanMatch m = catalogue_->lookup(code);
  const SaleCatalogue& cat = *catalogue_;
  switch (m.kind) {
    case Kind::size:
    case Kind::oneSize:
      addSize(cat.product(m.product), cat.sizesOf(m.product)[size_t(m.size)]);
      return;
    case Kind::weighed: {
      // The sheet stays open after this call, and a rebuilt catalogue may put the product at
      // another index, so its id is kept. The QPointer covers the case that the screen is deleted
      // first; the sheet is then told there is no product.
      const QString id = cat.product(m.product).id;
      QPointer<NewSaleScreen> self(this);
      showWeightEntrySheet(container_, cat.product(m.product), [self, id] {
        return self ? self->liveRow(id) : std::nullopt;
      });
      return;
    }
    case Kind::manySizes:
      showVariantPickerSheet(container_, cat.product(m.product), cat.sizesOf(m.product));
      return;
    case Kind::noSizes:
      return;
    case Kind::none:
      break;
  }
  // Only an unknown code gets this far. A screen that is not visible shows no message about it.
  if (!isVisible()) return;
  if (auto* h = SnackBarHost::instance()) {
    // Older messages are removed first so that the one on show belongs to the latest code.
    h->clear();
    h->showMessage(t().sale.barcodeNotFound + QStringLiteral(" · ") + shownCode(code), SnackKind::error);
  }
}

// The index is checked against the current catalogue, and one out of range is ignored. The order
// of the cases matters: a weighed product asks for its weight whatever sizes it has, a product
// with exactly one size is added at once, and any other number of sizes opens the picker.
void NewSaleScreen::tapProduct(int index) {
  if (!catalogue_ || index < 0 || index >= catalogue_->size()) return;
  const Product& p = catalogue_->product(index);
  const auto& sizes = catalogue_->sizesOf(index);
  if (p.isWeighed) {
    const QString id = p.id;
    QPointer<NewSaleScreen> self(this);
    showWeightEntrySheet(container_, p, [self, id] { return self ? self->liveRow(id) : std::nullopt; });
  } else if (sizes.size() == 1) {
    addSize(p, sizes.front());
  } else {
    showVariantPickerSheet(container_, p, sizes);
  }
}

void NewSaleScreen::addDeal(const Deal& deal) {
  // The deal goes in with its components as they are now: the first result of their query.
  const auto provider = dealComponentsProvider(deal.id);
  QPointer<NewSaleScreen> self(this);
  // The work is put in a function because it runs either right away or when the query answers. In
  // the second case the screen may be gone, so it checks first. A result from addDeal() is a
  // refusal, and nothing is announced as added.
  auto act = [self, deal](const std::vector<DealComponent>& components) {
    if (!self) return;
    if (self->container_.read(cartProvider).addDeal(deal, components)) return;
    SnackOptions o;
    o.durationMs = 700;
    if (auto* h = SnackBarHost::instance()) h->showMessage(t().sale.added({.name = deal.name}), SnackKind::success, o);
  };
  const auto& now = container_.read(provider);
  if (now.hasValue()) {
    act(now.value());
    return;
  }
  // The listener has to cancel its own subscription, and no member of the screen holds it, so the
  // subscription lives in a shared pointer that the listener captures.
  auto sub = std::make_shared<state::Subscription>();
  state::ProviderContainer* container = &container_;
  *sub = container_.listen(provider, [container, provider, sub, act] {
    const auto& v = container->read(provider);
    // Notices that the query is still loading are passed over. A failed query ends the wait
    // without adding the deal, so a deal is not put in the cart with its components missing.
    if (v.isLoading()) return;
    const std::vector<DealComponent> components = v.valueOr({});
    const bool ok = v.hasValue();
    // Put off to the event loop so that the listener is not cancelled from within its own call.
    QTimer::singleShot(0, [sub] { sub->cancel(); });
    if (ok) act(components);
  });
}

// ----- flows -----

void NewSaleScreen::openCheckout() {
  if (container_.read(cartProvider).state().isEmpty() || !ctx_.router) return;
  stash() = BrowseStash{browser_->query(), browser_->category(), true};
  ctx_.router->push(routes::checkout());
}

void NewSaleScreen::leave() {
  // Esc, Alt+Left and the mouse's back button come here too, so hiding the back button is not
  // enough to keep a salesperson on the screen.
  if (salesperson_ || !ctx_.router) return;
  const CartState& s = container_.read(cartProvider).state();
  if (s.isEmpty()) {
    ctx_.router->go(routes::home());
    return;
  }
  // The question is answered later, when the screen may have been deleted, so the pointer is
  // checked before the cart or the router is touched. Without a yes the cart stays as it is.
  QPointer<NewSaleScreen> self(this);
  askConfirm({t().sale.leaveTitle, t().sale.leaveBody({.n = s.itemCount()}), t().sale.stay, t().sale.discard},
             [self](bool yes) {
               if (!yes || !self) return;
               self->container_.read(cartProvider).clear();
               if (self->ctx_.router) self->ctx_.router->go(routes::home());
             });
}

void NewSaleScreen::askClearCart() {
  if (container_.read(cartProvider).state().isEmpty()) return;
  QPointer<NewSaleScreen> self(this);
  askConfirm({t().sale.clearCartTitle, t().sale.clearCartBody, t().common.cancel, t().sale.clear}, [self](bool yes) {
    if (yes && self) self->container_.read(cartProvider).clear();
  });
}

void NewSaleScreen::signOut() {
  const CartState& s = container_.read(cartProvider).state();
  // The last step captures the container and not the screen, because the sign-out may finish when
  // the screen is already gone.
  state::ProviderContainer* container = &container_;
  if (s.isEmpty()) {
    signOutSafely(this);
    return;
  }
  QPointer<NewSaleScreen> self(this);
  askConfirm({t().sale.signOutTitle, t().sale.signOutWithCart({.n = s.itemCount()}), t().common.cancel, t().nav.signOut},
             [self, container](bool yes) {
               if (!yes || !self) return;
               // The cart is emptied only when the sign-out really happens.
               signOutSafely(self, [container] { container->read(cartProvider).clear(); });
             });
}

// ----- keys -----

bool NewSaleScreen::scanIdle() const {
  const ScanBuffer& b = scan_->scanBuffer();
  if (b.buffer().isEmpty()) return true;
  const auto last = b.lastKeyMicros();
  return !last || uiClock().nowMicros() - *last > ScanBuffer::kBurstGapMicros;
}

// Returns true when the key has been used, and the event filter then keeps it from the widget it
// was meant for.
bool NewSaleScreen::handleKey(QKeyEvent* k) {
  QWidget* focus = QApplication::focusWidget();
  const bool typing = focus && isTextInputWidget(focus);
  if (isBackKey(k)) {
    // Repeats of a held key are swallowed. Otherwise holding Esc would clear the search field and
    // go straight on to leave the screen.
    if (k->isAutoRepeat()) return true;
    // In a filled search field the first back key empties the field, and the next press leaves.
    if (focus == browser_->searchField() && !browser_->query().isEmpty()) {
      browser_->searchField()->clear();
      return true;
    }
    leave();
    return true;
  }
  // Text fields keep their characters, and Ctrl and Alt combinations stay free for shortcuts.
  // Shift is let through because many keyboards need it to type + or *.
  if (typing || k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const QString text = k->text();
  // A scanner types like a keyboard, so a "-" or "/" inside a code must not step the cart or open
  // the search. Keys without exactly one character, such as the arrows, end here as well.
  if (text.size() != 1 || !scanIdle()) return false;
  switch (text[0].unicode()) {
    case u'/':
      browser_->focusSearch();
      return true;
    case u'+':
      cartPane_->stepLast(1);
      return true;
    case u'-':
      cartPane_->stepLast(-1);
      return true;
    case u'*':
      cartPane_->promptLast();
      return true;
    default:
      return false;
  }
}

// Installed on the application, this sees the events of every object in the program. The cheap
// test of the type comes first, and what belongs to another window, a hidden screen or an open
// modal is let through.
bool NewSaleScreen::eventFilter(QObject* o, QEvent* e) {
  const auto type = e->type();
  if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress) return false;
  // Qt hands input to the native window object before the widget. That object is not a QWidget, so
  // it is passed over here and the key is handled at the widget.
  auto* w = qobject_cast<QWidget*>(o);
  if (!w || !isVisible() || w->window() != window() || modalOpen()) return false;
  if (type == QEvent::MouseButtonPress) {
    if (static_cast<QMouseEvent*>(e)->button() != Qt::BackButton) return false;
    leave();
    return true;
  }
  // Keys meant for menus or popups of their own are left alone.
  if (QApplication::activePopupWidget()) return false;
  return handleKey(static_cast<QKeyEvent*>(e));
}

}  // namespace zanvo::features
