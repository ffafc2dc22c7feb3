/*
 * Collects what came in from one vendor, raw items and product sizes with a quantity and a cost
 * each, and saves it as one receipt. The constructor builds a vendor picker and a receiving page,
 * and chooseVendor switches between them and swaps the subscriptions that feed the item grid. A
 * tapped card goes through ask and its dialog to setLine, which changes rawLines_ or sizeLines_,
 * and refreshLines then redraws the lines, count and total. complete hands both lists to the
 * receive service and leaves the screen, or keeps the lines if the service throws.
 */
#include "features/vendors/ReceiveRawScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "core/navigation/Breakpoint.h"
#include "core/navigation/Routes.h"
#include "core/vendors/RawReceiving.h"
#include "core/vendors/ReceivingEntry.h"
#include "core/vendors/ReceivingRefusal.h"
#include "data/stock/CatalogueQueries.h"
#include "data/vendors/VendorQueries.h"
#include "features/vendors/RawReceivePieces.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/ProductCardDelegate.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

namespace {

// Builds one received line: name over subtitle, then the amount and a remove button. The row knows
// nothing of its place in the lists; the caller binds that into onRemove.
QWidget* lineRow(const QString& title, const QString& subtitle, double amount, std::function<void()> onRemove,
                 QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName("receiveRawLine");
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, space::sm, 0, space::sm);
  h->setSpacing(space::sm);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(space::xxs);
  auto* name = makeLabel(title, TextRole::titleSmall, row);
  name->setWordWrap(true);
  alignReadingStart(name);  // a Latin name on an Urdu page still starts at the right
  texts->addWidget(name);
  auto* sub = makeLabel(subtitle, TextRole::bodySmall, row);
  setTextColor(sub, ColorRole::secondary);
  alignReadingStart(sub);
  texts->addWidget(sub);
  h->addLayout(texts, 1);
  auto* total = makeLabel(formatPkr(amount), TextRole::titleSmall, row);
  setTextWeight(total, 700);
  keepLatin(total);  // an amount alone
  h->addWidget(total);
  auto* remove = new QToolButton(row);
  remove->setObjectName("receiveRawRemove");
  remove->setIcon(materialIcon("close", ColorRole::muted, 18));
  remove->setToolTip(t().common.delete_);
  remove->setAccessibleName(t().common.delete_);
  remove->setFixedSize(32, 32);
  // The row is the connection's context, so the handler goes when the row is destroyed. onRemove
  // is copied into the lambda because the parameter ends with this call.
  QObject::connect(remove, &QToolButton::clicked, row, [onRemove] { onRemove(); });
  h->addWidget(remove);
  return row;
}

}  // namespace

// The order matters: the widgets come first, because setPaid and chooseVendor write to them, and
// the variants subscription comes before chooseVendor, which keeps the first entry of subs_.
// Without a router or a vendorId in the payload the id is empty, and the screen starts on the
// picker.
ReceiveRawScreen::ReceiveRawScreen(ScreenContext ctx, QWidget* parent) : QWidget(parent), ctx_(std::move(ctx)) {
  const QVariantMap extra = ctx_.router ? ctx_.router->payload() : QVariantMap();
  vendorId_ = extra.value(QStringLiteral("vendorId")).toString();
  vendorName_ = extra.value(QStringLiteral("vendorName")).toString();
  // Fixed here and not changed by a later choice of vendor, so leavePath still leads back to where
  // the screen was opened from.
  openedWithVendor_ = !vendorId_.isEmpty();
  PageParts parts = buildPage(this, t().rawItems.receiveStock, "receiveRawScreen", [this] {
    if (ctx_.router) ctx_.router->go(leavePath());
  });
  stack_ = new QStackedWidget(this);
  parts.body->addWidget(stack_, 1);
  picker_ = new RawVendorPicker(
      *ctx_.container, [this](const QString& id, const QString& name) { chooseVendor(id, name); }, stack_);
  // The order of these two gives the stack its indexes, picker 0 and receiving page 1, which
  // chooseVendor relies on.
  stack_->addWidget(picker_);
  stack_->addWidget(buildReceivingPage());

  state::ProviderContainer& c = *ctx_.container;
  // This one does not depend on the vendor and has to stay at index 0 of subs_, the entry
  // chooseVendor keeps.
  subs_.push_back(c.listen(variantsByProductProvider, [this] { refreshItems(); }));
  setPaid(true);
  chooseVendor(vendorId_, vendorName_);
}

// The vendor strip over the item grid and, beside it, the lines received (the side pane) or,
// under it, the footer that opens them in a sheet (see applyWidth).
QWidget* ReceiveRawScreen::buildReceivingPage() {
  auto* receiving = new QWidget(stack_);
  auto* rl = new QVBoxLayout(receiving);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(0);
  rl->addWidget(buildVendorStrip(receiving));

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  rl->addLayout(row, 1);
  auto* browser = new QWidget(receiving);
  auto* bl = new QVBoxLayout(browser);
  bl->setContentsMargins(space::lg, space::sm, space::lg, 0);
  bl->setSpacing(0);
  bl->addWidget(buildItemGrid(browser), 1);
  bl->addWidget(buildFooter(browser));
  // The stretch factors share the width 3 to 2 with the lines pane, so about 600 and 400 px of
  // 1000. When applyWidth hides the pane, the browser gets all of it.
  row->addWidget(browser, 3);

  divider_ = new QFrame(receiving);
  setSurface(divider_, Surface::divider);
  divider_->setFixedWidth(1);
  row->addWidget(divider_);
  row->addWidget(buildLinesPane(receiving), 2);
  // Needs buildLinesPane to have run, as that creates paneTotalsSlot_. The side pane is only the
  // starting place; applyWidth moves the block to the footer in narrower windows.
  paneTotalsSlot_->addWidget(buildTotals(receiving));
  return receiving;
}

// The truck, the vendor's name and the change action. The label starts empty, and chooseVendor
// fills it.
QFrame* ReceiveRawScreen::buildVendorStrip(QWidget* receiving) {
  auto* strip = new QFrame(receiving);
  strip->setObjectName("receiveRawVendorStrip");
  setSurface(strip, Surface::raised);
  strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // the grid gives way in a short window
  auto* sl = new QHBoxLayout(strip);
  sl->setContentsMargins(space::lg, space::sm, space::lg, space::sm);
  sl->setSpacing(space::md);
  sl->addWidget(new IconLabel("local_shipping", ColorRole::primary, 22, strip));
  vendorLabel_ = makeLabel(QString(), TextRole::titleSmall, strip);
  vendorLabel_->setObjectName("receiveRawVendor");
  alignReadingStart(vendorLabel_);  // a Latin name on an Urdu page sits beside the truck
  setTextWeight(vendorLabel_, 700);
  sl->addWidget(vendorLabel_, 1);
  change_ = headerTextAction("swap_horiz", t().rawItems.change, "receiveRawChange", strip, [this] { changeVendor(); });
  sl->addWidget(change_);
  return strip;
}

// The grid draws from model_, whose rows refreshItems sets. The delegate turns a row into a card
// when it is asked for, and a tap passes the row number to ask.
QWidget* ReceiveRawScreen::buildItemGrid(QWidget* browser) {
  // The prefix keeps the keys of the two kinds apart: a raw item and a size that both had the id 7
  // would be "r:7" and "s:7". Without it two rows could share one key.
  model_ = new LiveListModel<Receivable>([](const Receivable& r) { return (r.isRaw ? "r:" : "s:") + r.id; }, this);
  model_->setText([](const Receivable& r) { return r.name; });
  auto* delegate = new ReceivingCardDelegate(
      [this](const QModelIndex& i) {
        const Receivable& r = model_->at(i.row());
        ProductCardView v;
        v.icon = r.isRaw ? "kitchen" : "inventory_2";
        v.name = r.name;
        v.showStatus = false;
        v.footerIcon = "add_circle";
        v.footer = r.isRaw ? t().rawItems.rawPerUnit({.unit = r.unit}) : t().rawItems.product;
        return v;
      },
      this);
  delegate->setOnTap([this](const QModelIndex& i) { ask(i.row()); });
  grid_ = new LiveListView(model_, delegate, browser, true);
  grid_->setObjectName("receiveRawItems");
  grid_->setEmptyText(t().rawItems.noItemsLinked);
  // The list can change width while the screen does not, for example when the side pane appears,
  // so its own resizes are watched too (see eventFilter).
  grid_->list()->installEventFilter(this);
  return grid_;
}

QFrame* ReceiveRawScreen::buildFooter(QWidget* browser) {
  footer_ = new QFrame(browser);
  footer_->setObjectName("receiveRawFooter");
  setSurface(footer_, Surface::raised);
  footer_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* fl = new QVBoxLayout(footer_);
  fl->setContentsMargins(space::lg, space::sm, space::lg, space::sm);
  fl->setSpacing(space::sm);
  auto* tap = new Tappable(footer_, 10);
  tap->setObjectName("receiveRawFooterTap");
  auto* tl = new QHBoxLayout(tap);
  tl->setContentsMargins(space::sm, space::xs, space::sm, space::xs);
  tl->addWidget(new IconLabel("shopping_cart", ColorRole::primary, 20, tap));
  footerCount_ = makeLabel(QString(), TextRole::titleSmall, tap);
  footerCount_->setObjectName("receiveRawFooterCount");
  alignReadingStart(footerCount_);  // "1 item" is Latin: beside the cart on an Urdu page too
  tl->addWidget(footerCount_, 1);
  tl->addWidget(new IconLabel("keyboard_arrow_up", ColorRole::muted, 22, tap));
  tap->setOnTap([this] { openCartSheet(); });
  footerTap_ = tap;
  fl->addWidget(tap);
  // Stays empty until applyWidth moves the totals block here.
  footerTotalsSlot_ = new QVBoxLayout;
  footerTotalsSlot_->setContentsMargins(0, 0, 0, 0);
  fl->addLayout(footerTotalsSlot_);
  return footer_;
}

// Holds the hint and the scrolling lines, both with stretch 1. refreshLines shows one and hides
// the other, so the visible one fills the space above the totals.
QWidget* ReceiveRawScreen::buildLinesPane(QWidget* receiving) {
  pane_ = new QWidget(receiving);
  pane_->setObjectName("receiveRawPane");
  auto* pl = new QVBoxLayout(pane_);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(0);
  paneEmpty_ = makeLabel(t().rawItems.tapItemsToAdd, TextRole::bodyMedium, pane_);
  static_cast<QLabel*>(paneEmpty_)->setAlignment(Qt::AlignCenter);
  static_cast<QLabel*>(paneEmpty_)->setWordWrap(true);
  setTextColor(paneEmpty_, ColorRole::muted);
  pl->addWidget(paneEmpty_, 1);
  auto* scroll = new QScrollArea(pane_);
  scroll->setObjectName("receiveRawLines");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  paneLinesBox_ = new QWidget(scroll);
  paneLines_ = new QVBoxLayout(paneLinesBox_);
  paneLines_->setContentsMargins(space::lg, space::sm, space::lg, 0);
  paneLines_->setSpacing(0);
  scroll->setWidget(paneLinesBox_);
  pl->addWidget(scroll, 1);
  auto* paneFooter = new QFrame(pane_);
  setSurface(paneFooter, Surface::raised);
  paneTotalsSlot_ = new QVBoxLayout(paneFooter);
  paneTotalsSlot_->setContentsMargins(space::lg, space::md, space::lg, space::lg);
  pl->addWidget(paneFooter);
  return pane_;
}

// Built once and moved between the pane and the footer, so there is a single total label, a single
// paid choice and a single complete button to keep up to date.
QWidget* ReceiveRawScreen::buildTotals(QWidget* receiving) {
  totals_ = new QWidget(receiving);
  totals_->setObjectName("receiveRawTotals");
  auto* tot = new QVBoxLayout(totals_);
  tot->setContentsMargins(0, 0, 0, 0);
  tot->setSpacing(space::sm);
  auto* totalRow = new QHBoxLayout;
  auto* totalCaption = makeLabel(t().rawItems.total, TextRole::titleMedium, totals_);
  totalCaption->setContentsMargins(space::xs, 0, space::xs, 0);  // Nastaliq ink runs past its advance
  totalRow->addWidget(totalCaption, 1);
  total_ = makeLabel(QString(), TextRole::headlineMedium, totals_);
  total_->setObjectName("receiveRawTotal");
  keepLatin(total_);  // an amount alone
  setTextWeight(total_, 700);
  totalRow->addWidget(total_);
  tot->addLayout(totalRow);
  // The choice and the button: stacked in the side pane, one row in the narrow footer so the
  // grid above keeps the height (see applyWidth).
  totalsActions_ = new QBoxLayout(QBoxLayout::TopToBottom);
  totalsActions_->setSpacing(space::sm);
  auto* seg = new QHBoxLayout;
  seg->setSpacing(space::sm);
  paidBtn_ = new QPushButton(t().rawItems.paid, totals_);
  paidBtn_->setObjectName("receiveRawPaid");
  unpaid_ = new QPushButton(t().rawItems.unpaidUdhari, totals_);
  unpaid_->setObjectName("receiveRawUnpaid");
  for (auto* b : {paidBtn_, unpaid_}) {
    setVariant(b, "chip");
    b->setCheckable(true);
    b->setMinimumHeight(40);
    keepInkHeight(b);                                                  // Urdu choice words keep their dots
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);  // as tall as the button beside them in one row
    seg->addWidget(b, 1);
  }
  // A checkable button flips itself before clicked arrives, so a second click on the chosen one
  // would leave both unchecked. setPaid sets both again and restores the pair.
  connect(paidBtn_, &QPushButton::clicked, this, [this] { setPaid(true); });
  connect(unpaid_, &QPushButton::clicked, this, [this] { setPaid(false); });
  // In one row the two choices take about two thirds of the width and the complete button one
  // third, by the factors 2 and 1.
  totalsActions_->addLayout(seg, 2);
  complete_ = new IconTextButton("inventory", ColorRole::onPrimary, totals_);
  complete_->setObjectName("receiveRawComplete");
  static_cast<IconTextButton*>(complete_)->setContent(t().rawItems.completeReceiving);
  setVariant(complete_, "filled");
  complete_->setMinimumHeight(48);
  connect(complete_, &QPushButton::clicked, this, [this] { complete(); });
  totalsActions_->addWidget(complete_, 1);
  tot->addLayout(totalsActions_);
  return totals_;
}

ReceiveRawScreen::~ReceiveRawScreen() = default;

QString ReceiveRawScreen::leavePath() const { return openedWithVendor_ ? routes::vendors() : routes::rawItems(); }

// Keeps paid_ and the two buttons in step, with exactly one checked. setChecked does not emit
// clicked, so this does not call itself again.
void ReceiveRawScreen::setPaid(bool paid) {
  paid_ = paid;
  paidBtn_->setChecked(paid);
  unpaid_->setChecked(!paid);
  // A style sheet does not follow a changed dynamic property by itself, so both buttons are
  // repolished below.
  paidBtn_->setProperty("selected", paid);
  unpaid_->setProperty("selected", !paid);
  repolish(paidBtn_);
  repolish(unpaid_);
}

// Switches to a vendor, or back to the picker when the id is empty. The received lines are left
// alone. vendorId_ is set first because refreshItems reads it.
void ReceiveRawScreen::chooseVendor(const QString& id, const QString& name) {
  vendorId_ = id;
  vendorName_ = name;
  state::ProviderContainer& c = *ctx_.container;
  // Drops the former vendor's two subscriptions and keeps the variants one. With a vendor chosen
  // subs_ goes from 3 entries to 1 and back to 3, so repeated changes do not pile up listeners.
  subs_.resize(1);
  if (!id.isEmpty()) {
    subs_.push_back(c.listen(vendorLinkedRawItemsProvider(id), [this] { refreshItems(); }));
    subs_.push_back(c.listen(vendorLinkedProductsProvider(id), [this] { refreshItems(); }));
  }
  stack_->setCurrentIndex(id.isEmpty() ? 0 : 1);
  vendorLabel_->setText(name.isEmpty() ? t().rawItems.vendor : name);
  refreshItems();
  refreshLines();
  applyWidth();
}

// Lines already entered stay in their lists, and complete later saves them under whichever vendor
// is chosen by then.
void ReceiveRawScreen::changeVendor() { chooseVendor(QString(), QString()); }

// Rebuilds the whole offer, raw items first and then one card for each size of each linked
// product. A linked product with no sizes gives no card.
void ReceiveRawScreen::refreshItems() {
  if (vendorId_.isEmpty()) {
    // Runs without a vendor too, since the variants subscription stays alive while the picker
    // shows; the grid is simply emptied.
    model_->setRows({});
    return;
  }
  state::ProviderContainer& c = *ctx_.container;
  std::vector<Receivable> items;
  // A list that has no value to give counts as empty, so the other kind can still be shown.
  for (const auto& r : c.read(vendorLinkedRawItemsProvider(vendorId_)).valueOr({}))
    items.push_back(Receivable{true, r.id, r.name, r.unit, r.unitCost, r, std::nullopt});
  const auto& byProduct = c.read(variantsByProductProvider).byProduct;
  for (const auto& p : c.read(vendorLinkedProductsProvider(vendorId_)).valueOr({}))
    for (const auto& s : byProduct.value(p.id))
      items.push_back(Receivable{false, s.id, receivableSizeName(p.name, s.sizeLabel), QStringLiteral("pcs"),
                                 s.costPrice.value_or(0), std::nullopt, s});
  model_->setRows(items);
}

// Draws the lines into the given layout, used for both the side pane and the cart sheet. Raw lines
// come before size lines under one running index, the numbering removeLine expects: with 2 raw
// lines and 1 size line, the size line is 2.
void ReceiveRawScreen::fillLines(QVBoxLayout* lines, QWidget* box) {
  clearLayout(lines);
  int index = 0;
  auto add = [&](const QString& title, const QString& subtitle, double amount) {
    if (index > 0) {
      auto* d = new QFrame(box);
      setSurface(d, Surface::divider);
      d->setFixedHeight(1);
      lines->addWidget(d);
    }
    // Each row needs its own copy of the number, because index goes on counting after the handler
    // is made.
    const int i = index++;
    lines->addWidget(lineRow(
        title, subtitle, amount, [this, i] { removeLine(i); }, box));
  };
  for (const auto& l : rawLines_)
    add(l.rawItem.name,
        rawQuantityText(l.quantity) + QLatin1Char(' ') + l.rawItem.unit + QStringLiteral(" × ") + formatPkr(l.unitCost),
        l.amount());
  for (const auto& l : sizeLines_)
    add(l.label, QString::number(l.quantity) + QStringLiteral(" × ") + formatPkr(l.unitCost), l.amount());
  // Takes up the spare height, so a few rows stay together at the top.
  lines->addStretch(1);
}

// Brings what depends on the lines or on saving_ up to date. It has to run after each change to
// either, as the lists themselves notify nobody.
void ReceiveRawScreen::refreshLines() {
  const bool empty = lineCount() == 0;
  fillLines(paneLines_, paneLinesBox_);
  paneEmpty_->setVisible(empty);
  // The box's parent is the scroll area's viewport, and that one's parent is the scroll area.
  // Hiding the scroll area itself gives its space to the hint.
  paneLinesBox_->parentWidget()->parentWidget()->setVisible(!empty);
  // sheetBox_ is null unless a cart sheet is open.
  if (sheetBox_) fillLines(sheetLines_, sheetBox_);
  footerCount_->setText(receivingItemCount(lineCount()));
  footerTap_->setVisible(!empty);
  total_->setText(formatPkr(restaurantReceivingTotal(sizeLines_, rawLines_)));
  static_cast<IconTextButton*>(complete_)->setIconName(saving_ ? QString() : QStringLiteral("inventory"));
  static_cast<IconTextButton*>(complete_)->setContent(saving_ ? t().vendors.saving : t().rawItems.completeReceiving);
  complete_->setEnabled(!saving_ && !empty);
}

// Replaces the item's line instead of adding to it, so an item has at most one line. The old line
// goes first and the new one is appended, so with lines A and B an edit of A leaves B, A. If the
// quantity and cost give no valid line, the item ends up removed.
void ReceiveRawScreen::setLine(const Receivable& item, double qty, double cost) {
  if (item.isRaw) {
    std::erase_if(rawLines_, [&](const RawReceiveLine& l) { return l.rawItem.id == item.id; });
    // The dereference relies on refreshItems filling rawItem for raw items and variant for sizes,
    // matching isRaw.
    if (auto q = rawLineQuantity(qty, cost)) rawLines_.push_back(RawReceiveLine{*item.rawItem, *q, cost});
  } else {
    std::erase_if(sizeLines_, [&](const ProductReceiveLine& l) { return l.variant.id == item.id; });
    // The rounded pieces decide: 0.4 rounds to nothing and takes the item out.
    if (auto pieces = sizeLinePieces(qty, cost))
      sizeLines_.push_back(ProductReceiveLine{*item.variant, item.name, *pieces, cost});
  }
  refreshLines();
}

// Does the dialog's work from typed texts. A text that does not parse counts as 0, and setLine
// then decides what that means. A row outside the offer is ignored.
void ReceiveRawScreen::answer(int row, const QString& qtyText, const QString& costText) {
  if (row < 0 || row >= model_->rowCount()) return;
  setLine(model_->at(row), parseTypedDecimal(qtyText).value_or(0), parseTypedDecimal(costText).value_or(0));
}

// Opens the dialog filled in from the item's present line, if it has one. Returns null for a row
// outside the offer.
QWidget* ReceiveRawScreen::ask(int row) {
  if (row < 0 || row >= model_->rowCount()) return nullptr;
  // A copy, since the offer can be rebuilt while the dialog is open and the row could then hold
  // another item.
  const Receivable item = model_->at(row);
  std::optional<double> qty, cost;
  if (item.isRaw) {
    for (const auto& l : rawLines_)
      if (l.rawItem.id == item.id) {
        qty = l.quantity;
        cost = l.unitCost;
      }
  } else {
    for (const auto& l : sizeLines_)
      if (l.variant.id == item.id) {
        qty = double(l.quantity);
        cost = l.unitCost;
      }
  }
  // Only an item without a line gets its catalogue cost. With a line of 5 at 120 and a catalogue
  // cost of 100, the dialog gets 5 and 120; without the line it gets just 100. A catalogue cost of
  // 0 is left out.
  if (!qty && item.cost > 0) cost = item.cost;
  QPointer<ReceiveRawScreen> self(this);
  return QtyCostDialog::ask(item.name, item.unit, qty, cost, ctx_.host ? ctx_.host->window() : window(),
                            [self, item](std::optional<QtyCostDialog::Answer> a) {
                              // The screen may be gone when the dialog answers, and the dialog may
                              // end without an answer. In both cases nothing changes.
                              if (self && a) self->setLine(item, a->quantity, a->cost);
                            });
}

void ReceiveRawScreen::removeLine(int index) {
  if (index < 0) return;
  if (index < int(rawLines_.size()))
    rawLines_.erase(rawLines_.begin() + index);
  else if (index - int(rawLines_.size()) < int(sizeLines_.size()))
    sizeLines_.erase(sizeLines_.begin() + (index - int(rawLines_.size())));
  // The rows are rebuilt after the click that asked for it has returned.
  QMetaObject::invokeMethod(
      this, [this] { refreshLines(); }, Qt::QueuedConnection);
}

// Shows the lines in a bottom sheet with a layout of its own. While it is open, refreshLines fills
// it along with the pane, so removing a line shows in both.
QWidget* ReceiveRawScreen::openCartSheet() {
  auto* sheet = new QWidget;
  sheet->setObjectName("receiveRawCartSheet");
  auto* l = new QVBoxLayout(sheet);
  l->setContentsMargins(space::lg, space::sm, space::lg, space::lg);
  auto* scroll = new QScrollArea(sheet);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  sheetBox_ = new QWidget(scroll);
  sheetLines_ = new QVBoxLayout(sheetBox_);
  sheetLines_->setContentsMargins(0, 0, 0, 0);
  sheetLines_->setSpacing(0);
  scroll->setWidget(sheetBox_);
  l->addWidget(scroll, 1);
  // Clears both pointers when the sheet goes, so that refreshLines stops filling widgets that no
  // longer exist.
  connect(sheet, &QObject::destroyed, this, [this] {
    sheetBox_ = nullptr;
    sheetLines_ = nullptr;
  });
  fillLines(sheetLines_, sheetBox_);
  BottomSheet::show(sheet, SheetOptions{.maxWidth = 640, .fixedHeightFraction = 0.7},
                    ctx_.host ? ctx_.host->window() : window());
  return sheet;
}

// Saves the lines as one receipt under the chosen vendor. On failure the screen stays open with
// its lines, and the button is enabled again for another try.
void ReceiveRawScreen::complete() {
  if (saving_ || vendorId_.isEmpty()) return;
  // Set before the service is called, so a second call that arrives meanwhile returns at once.
  saving_ = true;
  refreshLines();
  QPointer<ReceiveRawScreen> self(this);
  try {
    const qint64 number =
        ctx_.container->read(restaurantReceiveServiceProvider).complete(paid_, sizeLines_, rawLines_, vendorId_);
    showSaved(t().rawItems.receivedSlip({.number = QString::number(number)}));
    if (self && ctx_.router) ctx_.router->go(leavePath());
    // saving_ stays true after a success, so the same lines cannot be completed again while the
    // screen is being left.
    return;
  } catch (const std::exception&) {
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.receive_raw_screen"));
    // current_exception gives the failure only while it is being handled, so both the report and
    // the message are made inside the catch.
    showError(t().rawItems.failed({.message = describeReceivingFailure(std::current_exception()).message}));
  }
  if (!self) return;
  saving_ = false;
  refreshLines();
}

// Fits the layout to the window's width class and the grid's cells to the list's own width. It can
// be called any number of times, as each step sets a state that may already hold.
void ReceiveRawScreen::applyWidth() {
  const int w = window() ? window()->width() : width();
  const auto bp = nav::breakpointForWidth(w);
  const bool wide = bp == nav::Breakpoint::tabletLandscape;
  QListView* view = grid_->list();
  // The scroll bar's width is taken off even when the bar is hidden, so its appearing does not
  // push the last column to the next row.
  const int scrollbar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
  // With a 400 px list, no frame and a 12 px bar, the room is 400 - 12 - 2 = 386, so two columns
  // are 193 px each and three are 128. The floor of 160 keeps the cells usable before the list has
  // a real width.
  const int room = std::max(160, view->width() - 2 * view->frameWidth() - scrollbar - 2);
  const int columns = bp == nav::Breakpoint::phone ? 2 : 3;
  const QSize cell(room / columns, ReceivingCardDelegate::height(view->font()));
  // Set only when it differs, so the resize events that lead back here do not lay the grid out
  // again for nothing.
  if (view->gridSize() != cell) view->setGridSize(cell);
  pane_->setVisible(wide);
  divider_->setVisible(wide);
  footer_->setVisible(!wide);
  // Only the portrait tablet puts the choice and the button in one row; the phone's footer stacks
  // them as the side pane does.
  totalsActions_->setDirection(bp == nav::Breakpoint::tabletPortrait ? QBoxLayout::LeftToRight
                                                                     : QBoxLayout::TopToBottom);
  // One totals block, moved to where it shows (so the Paid / Unpaid choice is one state).
  QVBoxLayout* slot = wide ? paneTotalsSlot_ : footerTotalsSlot_;
  QVBoxLayout* other = wide ? footerTotalsSlot_ : paneTotalsSlot_;
  // A negative index means the block is not in the wanted slot yet. It is taken out of the other
  // layout before it is added, and nothing moves when it is already in place.
  if (slot->indexOf(totals_) < 0) {
    other->removeWidget(totals_);
    slot->addWidget(totals_);
  }
}

void ReceiveRawScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyWidth();
}

// Only watches: the result comes from the base class, so the list still gets its resize event.
bool ReceiveRawScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == grid_->list() && e->type() == QEvent::Resize) applyWidth();
  return QWidget::eventFilter(o, e);
}

// During construction the screen may not be in its final window yet, so the width is measured
// again once it is shown.
void ReceiveRawScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  applyWidth();
}

}  // namespace zanvo::features
