/*
 * Fills the shared receiving cart from one vendor's linked products and books it as a receiving. A
 * tap on a card opens the entry sheet, which writes to the cart provider; the cart's listeners
 * then redraw the pane lines, the footer and the totals, so no widget passes lines to another.
 * Completing hands the vendor and the paid choice to the receive service and then goes to the slip
 * of the new receipt. The pane is built once beside the browser and again for each cart sheet, and
 * every copy reads the same cart.
 */
#include "features/vendors/ReceiveCartScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "core/navigation/Breakpoint.h"
#include "core/navigation/Routes.h"
#include "core/vendors/RawReceiving.h"
#include "core/vendors/ReceivingEntry.h"
#include "core/vendors/ReceivingRefusal.h"
#include "data/stock/CatalogueQueries.h"
#include "data/vendors/ReceiveService.h"
#include "data/vendors/VendorQueries.h"
#include "features/vendors/QuickAddProductSheet.h"
#include "features/vendors/ReceiveBrowserRules.h"
#include "features/vendors/ReceiveEntrySheet.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/ProductCardDelegate.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/EmptyNotice.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

namespace {

// Gives the margin as a share of the selling price, not of the cost: sold at 250 and bought at 200
// is 50 / 250, so 20. A cost above the price gives a negative figure. Without a price and a cost
// above zero the text is empty, which also keeps the division away from zero.
QString marginPart(const ReceivingLine& l) {
  if (!l.sellPrice || !(*l.sellPrice > 0) || !(l.unitCost > 0)) return QString();
  const double pct = (*l.sellPrice - l.unitCost) / *l.sellPrice * 100.0;
  return QStringLiteral("  ·  ") + t().vendors.marginPct({.pct = QString::number(pct, 'f', 0)});
}

QWidget* lineRow(const ReceivingLine& l, std::function<void()> onRemove, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName("receiveCartLine");
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, space::sm, 0, space::sm);
  h->setSpacing(space::sm);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(space::xxs);
  auto* name = makeLabel(l.displayLabel(), TextRole::titleSmall, row);
  name->setWordWrap(true);
  alignReadingStart(name);  // a Latin name on an Urdu page still starts at the right
  texts->addWidget(name);
  // With an Urdu margin the line is an Urdu one: quantity and price first, at the right.
  const QString margin = marginPart(l);
  // The right-to-left mark goes first because the first strong character sets the direction of the
  // line, and a Latin unit in the quantity could otherwise make it left-to-right.
  const QString rtlMark = margin.isRightToLeft() ? QString(QChar(0x200F)) : QString();
  auto* sub = makeLabel(rtlMark + l.quantityLabel() + QStringLiteral(" × ") + formatPkr(l.unitCost) + margin,
                        TextRole::bodySmall, row);
  sub->setWordWrap(true);
  setTextColor(sub, ColorRole::secondary);
  alignReadingStart(sub);
  texts->addWidget(sub);
  h->addLayout(texts, 1);
  auto* total = makeLabel(formatPkr(l.lineTotal()), TextRole::titleSmall, row);
  setTextWeight(total, 700);
  keepLatin(total);  // an amount alone
  h->addWidget(total);
  auto* remove = new QToolButton(row);
  remove->setObjectName("receiveCartRemove");
  remove->setIcon(materialIcon("close", ColorRole::muted, 18));
  remove->setToolTip(t().common.delete_);
  remove->setFixedSize(32, 32);
  QObject::connect(remove, &QToolButton::clicked, row, [onRemove] { onRemove(); });
  h->addWidget(remove);
  return row;
}

}  // namespace

// ----- the cart pane -----

ReceivingCartPane::ReceivingCartPane(ScreenContext& ctx, QString vendorId, bool inSheet, QWidget* parent)
    : QWidget(parent), ctx_(ctx), vendorId_(std::move(vendorId)), inSheet_(inSheet) {
  setObjectName(inSheet ? "receiveCartSheetPane" : "receiveCartPane");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(space::lg, space::md, space::lg, space::sm);
  header->addWidget(new IconLabel("shopping_cart", ColorRole::primary, 22, this));
  auto* title = makeLabel(t().vendors.receivingCart, TextRole::titleMedium, this);
  setTextWeight(title, 700);
  header->addWidget(title, 1);
  count_ = makeLabel(QString(), TextRole::bodyMedium, this);
  keepLatin(count_);  // a figure alone
  setTextColor(count_, ColorRole::secondary);
  header->addWidget(count_);
  lay->addLayout(header);

  empty_ = emptyNotice("receiveCartEmpty", "add_shopping_cart", t().vendors.cartEmpty, t().ui.tapToAdd, space::lg, this,
                       NoticeSize::compact);
  lay->addWidget(empty_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("receiveCartLines");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  linesBox_ = new QWidget(scroll);
  lines_ = new QVBoxLayout(linesBox_);
  lines_->setContentsMargins(space::lg, 0, space::lg, 0);
  lines_->setSpacing(0);
  scroll->setWidget(linesBox_);
  lay->addWidget(scroll, 1);
  connect(this, &QObject::destroyed, scroll, [] {});

  auto* footer = new QFrame(this);
  footer->setObjectName("receiveCartFooterPanel");
  setSurface(footer, Surface::raised);
  auto* fl = new QVBoxLayout(footer);
  fl->setContentsMargins(space::lg, space::md, space::lg, space::lg);
  fl->setSpacing(space::sm);
  auto* totalRow = new QHBoxLayout;
  auto* totalCaption = makeLabel(t().ui.total, TextRole::titleMedium, footer);
  totalCaption->setContentsMargins(space::xs, 0, space::xs, 0);  // Nastaliq ink runs past its advance
  totalRow->addWidget(totalCaption, 1);
  total_ = makeLabel(QString(), TextRole::headlineMedium, footer);
  total_->setObjectName("receiveCartTotal");
  keepLatin(total_);  // an amount alone
  setTextWeight(total_, 700);
  totalRow->addWidget(total_);
  fl->addLayout(totalRow);
  auto* seg = new QHBoxLayout;
  seg->setSpacing(space::sm);
  paid_ = new QPushButton(t().vendors.paid, footer);
  paid_->setObjectName("receivePaid");
  unpaid_ = new QPushButton(t().ui.unpaid, footer);
  unpaid_->setObjectName("receiveUnpaid");
  // setPaid keeps the pair exclusive, not a button group: a checkable button flips itself on a
  // click, and setPaid then sets both, so a click on the chosen one leaves it chosen.
  for (auto* b : {paid_, unpaid_}) {
    setVariant(b, "chip");
    b->setCheckable(true);
    b->setMinimumHeight(40);
    keepInkHeight(b);  // Urdu choice words keep their dots
    seg->addWidget(b, 1);
  }
  connect(paid_, &QPushButton::clicked, this, [this] { setPaid(true); });
  connect(unpaid_, &QPushButton::clicked, this, [this] { setPaid(false); });
  fl->addLayout(seg);
  error_ = makeLabel(QString(), TextRole::bodySmall, footer);
  error_->setObjectName("receiveCartError");
  error_->setWordWrap(true);
  setTextColor(error_, ColorRole::error);
  error_->hide();
  fl->addWidget(error_);
  complete_ = new IconTextButton("inventory", ColorRole::onPrimary, footer);
  complete_->setObjectName("receiveComplete");
  footer->setProperty(ui::kSnackClearanceProperty, true);  // snack bars land above the choice and Complete
  setVariant(complete_, "filled");
  complete_->setMinimumHeight(48);
  connect(complete_, &QPushButton::clicked, this, [this] { complete(); });
  fl->addWidget(complete_);
  lay->addWidget(footer);

  // Comes last because refresh writes to the labels and buttons built above. The first drawing is
  // asked for explicitly below; later ones come from cart changes.
  sub_ = ctx_.container->listen(receivingCartProvider, [this] { refresh(); });
  setPaid(true);
  refresh();
}

ReceivingCartPane::~ReceivingCartPane() = default;

// Keeps the choice for complete and shows it on both buttons. The checked flag and the selected
// property are set together, and the repolish makes the style read the changed property. The
// choice belongs to this pane, so a cart sheet opened later starts at paid again.
void ReceivingCartPane::setPaid(bool paid) {
  paidChoice_ = paid;
  paid_->setChecked(paid);
  unpaid_->setChecked(!paid);
  paid_->setProperty("selected", paid);
  unpaid_->setProperty("selected", !paid);
  repolish(paid_);
  repolish(unpaid_);
}

// Redraws the whole pane from the cart and saving_. It runs on cart changes and when a save starts
// or fails, so it sets each part anew instead of relying on what was shown before.
void ReceivingCartPane::refresh() {
  auto& cart = ctx_.container->read(receivingCartProvider);
  const ReceivingCartState& s = cart.state();
  count_->setText(s.isEmpty() ? QString() : QString::number(s.itemCount()));
  empty_->setVisible(s.isEmpty());
  // The box's parent is the scroll area's viewport, and the next one up is the scroll area itself,
  // which has to hide so that the empty notice gets the room.
  linesBox_->parentWidget()->parentWidget()->setVisible(!s.isEmpty());
  clearLayout(lines_);
  for (size_t i = 0; i < s.lines.size(); ++i) {
    if (i > 0) {
      auto* d = new QFrame(linesBox_);
      setSurface(d, Surface::divider);
      d->setFixedHeight(1);
      lines_->addWidget(d);
    }
    // The button holds the line's id, not its index, because an index would point at another line
    // once an earlier one is removed. Removing changes the cart, and the cart's listener rebuilds
    // the rows.
    const QString id = s.lines[i].lineId;
    lines_->addWidget(lineRow(
        s.lines[i], [this, id] { ctx_.container->read(receivingCartProvider).removeLine(id); }, linesBox_));
  }
  lines_->addStretch(1);
  total_->setText(formatPkr(s.total()));
  // The casts hold because the constructor makes complete_ an IconTextButton; the field only has
  // the base type.
  static_cast<IconTextButton*>(complete_)->setIconName(saving_ ? QString() : QStringLiteral("inventory"));
  static_cast<IconTextButton*>(complete_)->setContent(saving_ ? t().vendors.updatingStock
                                                              : t().rawItems.completeReceiving);
  complete_->setEnabled(!saving_ && !s.isEmpty());
}

// Books the cart. saving_ is set before the service runs and is cleared only after a failure, so a
// further call during the save or after a success does nothing. A failure is reported, shown in
// the error line, and leaves the pane ready for another try.
void ReceivingCartPane::complete() {
  if (saving_ || ctx_.container->read(receivingCartProvider).state().isEmpty()) return;
  saving_ = true;
  error_->hide();
  refresh();
  try {
    const CompletedReceiving done =
        ctx_.container->read(receiveServiceProvider).completeReceiving(paidChoice_, vendorId_);
    // The router is copied to a local first, since closing the sheet can end this pane and its
    // fields with it; from there on only locals are used.
    Router* router = ctx_.router;
    if (inSheet_) BottomSheet::closeWith(this);
    if (router) router->go(routes::receivingSlip(done.receiptId));
    return;
  } catch (const std::exception&) {
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.receive_cart_screen"));
    error_->setText(describeReceivingFailure(std::current_exception()).message);
    error_->show();
  }
  saving_ = false;
  refresh();
}

// ----- the screen -----

ReceiveCartScreen::ReceiveCartScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), vendorId_(ctx_.match.param(QStringLiteral("vendorId"))) {
  // vendorId_ was read from ctx_ and not from the parameter, which had been moved from by then;
  // this needs ctx_ to stay declared before vendorId_.
  PageParts parts = buildPage(this, QString(), "receiveCartScreen", [this] { leaveEmptyingCart(); });
  title_ = parts.title;
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  parts.body->addLayout(row, 1);

  auto* browser = new QWidget(this);
  browser->setObjectName("receiveBrowser");
  auto* bl = new QVBoxLayout(browser);
  bl->setContentsMargins(space::lg, space::md, space::lg, 0);
  bl->setSpacing(space::sm);
  search_ = new QLineEdit(browser);
  search_->setObjectName("receiveSearch");
  search_->setPlaceholderText(t().vendors.searchProducts);
  search_->setAccessibleName(t().vendors.searchProducts);
  search_->addAction(materialIcon("search", ColorRole::muted, 20), QLineEdit::LeadingPosition);
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  connect(search_, &QLineEdit::textChanged, this, [this] { refreshProducts(); });
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(space::sm);
  searchRow->addWidget(search_, 1);
  quickAdd_ = new QToolButton(browser);
  quickAdd_->setObjectName("receiveQuickAdd");
  quickAdd_->setIcon(materialIcon("add", ColorRole::primary, 22));
  quickAdd_->setIconSize(QSize(22, 22));
  quickAdd_->setFixedSize(44, 44);
  quickAdd_->setToolTip(t().vendors.addNewProductToVendor);
  quickAdd_->setAccessibleName(t().vendors.addNewProductToVendor);
  quickAdd_->setCursor(Qt::PointingHandCursor);
  setSurface(quickAdd_, Surface::tint, ColorRole::primary);
  connect(quickAdd_, &QToolButton::clicked, this, [this] { openQuickAdd(); });
  searchRow->addWidget(quickAdd_);
  bl->addLayout(searchRow);

  model_ = new LiveListModel<Product>([](const Product& p) { return p.id; }, this);
  model_->setText([](const Product& p) { return p.name; });
  auto* delegate = new ReceivingCardDelegate(
      [this](const QModelIndex& i) {
        // The sizes are looked up while the card is drawn and are not part of the row, which is
        // why a change of variants needs only a repaint.
        const Product& p = model_->at(i.row());
        const auto sizes = ctx_.container->read(variantsByProductProvider).byProduct.value(p.id);
        ProductCardView v;
        v.icon = p.isWeighed ? "scale" : "inventory_2";
        v.name = p.name;
        v.brand = p.brand.value_or(QString());
        v.showStatus = false;
        v.footerIcon = "add_circle";
        v.footer = receiveStockText(p, sizes);
        return v;
      },
      this);
  delegate->setOnTap([this](const QModelIndex& i) { openEntry(i.row()); });
  grid_ = new LiveListView(model_, delegate, browser, true);
  grid_->setObjectName("receiveGrid");
  grid_->setEmptyText(t().vendors.noProductsLinkedTapAdd);
  bl->addWidget(grid_, 1);
  footer_ = new QFrame(browser);
  footer_->setObjectName("receiveFooter");
  setSurface(footer_, Surface::raised);
  auto* fl = new QHBoxLayout(footer_);
  fl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  auto* ft = new QVBoxLayout;
  footerCount_ = makeLabel(QString(), TextRole::bodySmall, footer_);
  footerCount_->setObjectName("receiveFooterCount");
  setTextColor(footerCount_, ColorRole::secondary);
  footerTotal_ = makeLabel(QString(), TextRole::headlineMedium, footer_);
  footerTotal_->setObjectName("receiveFooterTotal");
  setTextWeight(footerTotal_, 700);
  // "1 item" and the amount are Latin: on an Urdu page they still start at the reading side.
  alignReadingStart(footerCount_);
  alignReadingStart(footerTotal_);
  keepLatin(footerTotal_);
  ft->addWidget(footerCount_);
  ft->addWidget(footerTotal_);
  fl->addLayout(ft, 1);
  auto* review = new IconTextButton("check", ColorRole::onPrimary, footer_);
  review->setObjectName("receiveReview");
  review->setContent(t().vendors.reviewCheckout);
  setVariant(review, "filled");
  connect(review, &QPushButton::clicked, this, [this] { openCartSheet(); });
  fl->addWidget(review);
  bl->addWidget(footer_);
  row->addWidget(browser, 3);

  divider_ = new QFrame(this);
  setSurface(divider_, Surface::divider);
  divider_->setFixedWidth(1);
  row->addWidget(divider_);
  pane_ = new ReceivingCartPane(ctx_, vendorId_, false, this);
  row->addWidget(pane_, 2);

  state::ProviderContainer& c = *ctx_.container;
  // Each source redraws what depends on it: the vendor and the cart update title and footer, the
  // linked products the grid, the variants just the painted cards. The subscriptions stay in subs_
  // for the life of the screen.
  subs_.push_back(c.listen(vendorByIdProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(c.listen(receivingCartProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(vendorLinkedProductsProvider(vendorId_), [this] { refreshProducts(); }));
  subs_.push_back(c.listen(variantsByProductProvider, [this] { grid_->list()->viewport()->update(); }));
  // Showing or hiding the pane changes the list's width without a resize of the screen, so the
  // list itself is watched.
  grid_->list()->installEventFilter(this);
  refresh();
  refreshProducts();
  applyWidth();
}

ReceiveCartScreen::~ReceiveCartScreen() = default;

// Updates the title, the footer and the layout. Without a vendor value the name is left empty.
// applyWidth comes last because the footer's visibility also depends on whether the cart has
// lines.
void ReceiveCartScreen::refresh() {
  const auto& v = ctx_.container->read(vendorByIdProvider(vendorId_));
  title_->setText(t().ui.receiveFrom({.name = v.hasValue() && v.value() ? v.value()->name : QString()}));
  const ReceivingCartState& s = ctx_.container->read(receivingCartProvider).state();
  footerCount_->setText(receivingItemCount(s.itemCount()));
  footerTotal_->setText(formatPkr(s.total()));
  applyWidth();
}

// Filters the linked products with the search text into the model. Without a value the rows
// already shown stay. The empty text tells a vendor with no products from a search with no match,
// judged on the trimmed text as the filter does.
void ReceiveCartScreen::refreshProducts() {
  const auto& products = ctx_.container->read(vendorLinkedProductsProvider(vendorId_));
  if (!products.hasValue()) return;
  model_->setRows(receiveBrowserFilter(products.value(), search_->text()));
  grid_->setEmptyText(search_->text().trimmed().isEmpty() ? t().vendors.noProductsLinkedTapAdd
                                                          : t().vendors.noProductsMatch);
}

// Sizes the cards from the list's width and picks pane or footer from the window's width. It runs
// on resizes, on show and on cart changes, and its own changes can resize the list and call it
// again, so the grid size is set only when the cell differs.
void ReceiveCartScreen::applyWidth() {
  // Cards of at least 200 px side by side; the view wraps a row that touches its right edge.
  QListView* view = grid_->list();
  // The scroll bar's width is held back even while the bar is hidden, so the column count does not
  // change when it appears. With a 914 px list, no frame and a 12 px bar, room is 900, which gives
  // 4 columns of 225 px.
  const int scrollbar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
  const int room = std::max(200, view->width() - 2 * view->frameWidth() - scrollbar - 2);
  const int columns = std::max(1, room / 200);
  const QSize cell(room / columns, ReceivingCardDelegate::height(view->font()));
  if (view->gridSize() != cell) view->setGridSize(cell);
  const int w = window() ? window()->width() : width();
  const bool wide = nav::breakpointForWidth(w) == nav::Breakpoint::tabletLandscape;
  pane_->setVisible(wide);
  divider_->setVisible(wide);
  // The footer stands in for the pane: never beside it, and only while the cart has something to
  // review.
  footer_->setVisible(!wide && !ctx_.container->read(receivingCartProvider).state().isEmpty());
}

void ReceiveCartScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyWidth();
}

bool ReceiveCartScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == grid_->list() && e->type() == QEvent::Resize) applyWidth();
  return QWidget::eventFilter(o, e);
}

// Measures again on show, when the screen sits in its real window; before that, window() can be
// the screen itself.
void ReceiveCartScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  applyWidth();
}

// A row outside the model is ignored. Product and sizes are copied, as the model's rows can be
// replaced while the sheet is open. A weighed product is handed over without sizes.
void ReceiveCartScreen::openEntry(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  const Product p = model_->at(row);
  auto sizes = ctx_.container->read(variantsByProductProvider).byProduct.value(p.id);
  auto* sheet = new ReceiveEntrySheet(*ctx_.container, p, p.isWeighed ? std::vector<ProductVariant>{} : sizes);
  BottomSheet::show(sheet, SheetOptions{.maxWidth = 560}, ctx_.host ? ctx_.host->window() : window());
  // With the focus on the sheet itself, Enter reaches its key handler before a field has been
  // clicked.
  sheet->setFocus();
}

QuickAddProductSheet* ReceiveCartScreen::openQuickAdd() {
  auto* sheet = new QuickAddProductSheet(*ctx_.container, vendorId_);
  BottomSheet::show(sheet, SheetOptions{.maxWidth = 600}, ctx_.host ? ctx_.host->window() : window());
  sheet->nameField()->setFocus();
  return sheet;
}

// Builds another pane over the same cart for narrow windows. It gets a reference to the screen's
// own ctx_, not a copy, and so must not outlive the screen.
void ReceiveCartScreen::openCartSheet() {
  auto* pane = new ReceivingCartPane(ctx_, vendorId_, true);
  BottomSheet::show(pane, SheetOptions{.maxWidth = 640, .fixedHeightFraction = 0.8},
                    ctx_.host ? ctx_.host->window() : window());
}

// Clears the shared cart before leaving, and does so even without a router, where no page change
// follows.
void ReceiveCartScreen::leaveEmptyingCart() {
  ctx_.container->read(receivingCartProvider).clear();
  if (ctx_.router) ctx_.router->go(routes::vendorDetail(vendorId_));
}

}  // namespace zanvo::features
