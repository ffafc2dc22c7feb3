/*
 * Shows one sale as a bill in a bottom sheet, with ways to share it, print a copy or open the
 * sale's own page. Three providers (the sale, its print count and the shop settings) each trigger
 * refresh(), which rereads all of them into detail_, printCount_ and settings_, rebuilds the page
 * once the sale is there and asks the sheet to lay itself out again. The sale's deals and items
 * become rows through billLines(), and the totals are made anew on each rebuild. Sharing and
 * printing work from the same three values, so they match what is on screen.
 */
#include "features/udhari/SaleBillSheet.h"

#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "data/printing/PrintDispatch.h"
#include "data/printing/SaleCopyPrint.h"
#include "data/printing/SaleReceiptDoc.h"
#include "data/printing/SaleReceiptText.h"
#include "data/saleshistory/SaleDetailQueries.h"
#include "data/shared/Clock.h"
#include "features/udhari/UdhariWidgets.h"
#include "i18n/Strings.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PrintFeedback.h"
#include "ui/widgets/ShareReceiptDialog.h"
#include "ui/widgets/TextAlign.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::udhari;

// Counted items give the quantity times the unit price, with a missing quantity shown as 0. An
// item with quantityGrams is weighed: its unit falls back to kg when absent or blank, and its
// price is rateAtSale. So 1250 in kg reads "1.25 kg" and 12 in another unit, say ft, reads "12
// ft". Two decimals are kept, so 1234 reads "1.23 kg"; this text is for reading, and the row's
// amount comes from lineTotal.
QString billItemDetail(const SaleLineDetail& line) {
  const QString times = QStringLiteral(" \u00d7 ");
  if (!line.quantityGrams) return QString::number(line.quantity.value_or(0)) + times + formatPkr(line.unitPrice);
  const QString unit =
      line.weighedUnit && !line.weighedUnit->trimmed().isEmpty() ? line.weighedUnit->trimmed() : QStringLiteral("kg");
  const qint64 amount = *line.quantityGrams;
  // kg and litre are kept in thousandths; the other units are whole numbers of themselves.
  const bool thousandths = unit == QLatin1String("kg") || unit == QLatin1String("litre");
  const QString number = thousandths ? QString::number(double(amount) / 1000.0, 'f', 2) : QString::number(amount);
  return number + QLatin1Char(' ') + unit + times + formatPkr(line.rateAtSale);
}

namespace {

// Large Nastaliq reaches past the start of its text by over half the font's size ("بل", "کل"):
// a label that starts at the sheet's edge keeps that much room there, or it cuts the letters.
void roomForNastaliqInk(QLabel* label) {
  // An indent, not a margin: a style sheet's box model resets the margins when it polishes.
  label->setIndent(label->layoutDirection() == Qt::RightToLeft ? space::md : -1);
}

// A label and value line; an emphasised one is larger and bolder.
QWidget* kv(QWidget* parent, const QString& label, const QString& value, const QString& name,
            std::optional<ColorRole> color = std::nullopt, bool emphasis = false) {
  // The label takes the stretch and the value keeps its own width at the far end. The name becomes
  // the value label's object name, not the row's.
  auto* w = new QWidget(parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, space::xxs, 0, space::xxs);
  auto* key = makeLabel(label, emphasis ? TextRole::titleMedium : TextRole::bodyMedium, w);
  setTextColor(key, ColorRole::secondary);
  roomForNastaliqInk(key);  // every key, so their ends line up
  l->addWidget(key, 1);
  auto* v = makeLabel(value, emphasis ? TextRole::titleLarge : TextRole::bodyMedium, w);
  v->setObjectName(name);
  if (emphasis) setTextWeight(v, QFont::ExtraBold);
  if (color) setTextColor(v, *color);
  alignReadingEnd(v);
  l->addWidget(v);
  return w;
}

}  // namespace

// Deals come first, then single items. The key prefixes keep a deal's position from matching an
// item's id: two deals and an item with id 7 give deal:0, deal:1 and item:7. A deal's key follows
// its place in the list, so it changes if the deals are reordered.
std::vector<BillLine> billLines(const SaleDetail& d) {
  std::vector<BillLine> out;
  out.reserve(d.deals.size() + d.lines.size());
  int n = 0;
  for (const auto& deal : d.deals) {
    BillLine row{.key = QStringLiteral("deal:") + QString::number(n++), .deal = true, .name = deal.dealName};
    // A single deal shows its name alone; from 2 upwards the count follows it, as in " × 2".
    if (deal.quantity >= 2) row.name += QStringLiteral(" \u00d7 ") + QString::number(deal.quantity);
    for (const QString& label : deal.componentLabels) row.under << QStringLiteral("\u00b7 ") + label;
    row.amount = formatPkr(deal.lineTotal);
    out.push_back(std::move(row));
  }
  for (const auto& line : d.lines) {
    BillLine row{.key = QStringLiteral("item:") + line.id, .name = line.productName};
    if (line.variantLabel && !line.variantLabel->isEmpty()) row.name += QStringLiteral(" (") + *line.variantLabel + ")";
    row.under << billItemDetail(line);
    row.amount = formatPkr(line.lineTotal);
    out.push_back(std::move(row));
  }
  return out;
}

// Page 0 is the loading bar and page 1 the bill, the indexes refresh() switches between. The
// widgets must all exist before the closing refresh(), which fills them at once if the sale is
// already available.
SaleBillSheet::SaleBillSheet(ScreenContext ctx, QString saleId, QString ledgerRoute, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), container_(*ctx_.container), saleId_(std::move(saleId)),
      ledgerRoute_(std::move(ledgerRoute)) {
  setObjectName("saleBillSheet");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pages_ = new QStackedWidget(this);
  outer->addWidget(pages_);

  auto* loading = new QWidget(pages_);
  loading->setFixedHeight(220);
  auto* ll = new QVBoxLayout(loading);
  auto* spin = new QProgressBar(loading);
  spin->setObjectName("billLoading");
  spin->setRange(0, 0);
  spin->setTextVisible(false);
  spin->setFixedSize(160, 4);
  ll->addWidget(spin, 0, Qt::AlignCenter);
  pages_->addWidget(loading);

  auto* page = new QWidget(pages_);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(space::xl, space::xs, space::xl, space::lg);
  lay->setSpacing(space::sm);
  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(space::xxs);
  title_ = makeLabel(QString(), TextRole::titleLarge, page);
  title_->setObjectName("billTitle");
  titles->addWidget(title_);
  when_ = makeLabel(QString(), TextRole::bodySmall, page);
  when_->setObjectName("billTime");
  alignReadingStart(when_);
  setTextColor(when_, ColorRole::secondary);
  titles->addWidget(when_);
  head->addLayout(titles, 1);
  pill_ = plainLabel({}, page);
  pill_->setObjectName("billPrintPill");
  setSurface(pill_, Surface::chip, ColorRole::warning);
  head->addWidget(pill_, 0, Qt::AlignTop);
  lay->addLayout(head);
  lay->addWidget(divider(page));

  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  itemsBox_ = new QWidget(scroll);
  auto* items = new QVBoxLayout(itemsBox_);
  items->setContentsMargins(0, 0, space::xs, 0);
  items->setSpacing(0);
  auto* caption = makeLabel(t().udhari.billItems, TextRole::labelMedium, itemsBox_);
  setTextColor(caption, ColorRole::secondary);
  items->addWidget(caption);
  noItems_ = makeLabel(t().udhari.billNoItems, TextRole::bodyMedium, itemsBox_);
  noItems_->setObjectName("billNoItems");
  noItems_->setWordWrap(true);
  setTextColor(noItems_, ColorRole::muted);
  items->addWidget(noItems_);
  // The lines and the totals under them scroll together, as one bill.
  lines_ = new BillLineDelegate::Model([](const BillLine& l) { return l.key; }, this);
  lines_->setText([](const BillLine& l) {
    return QStringList{l.name, l.under.join(QLatin1Char('\n')), l.amount}.join('\n');
  });
  linesView_ = new BillLinesView(lines_, itemsBox_);
  linesView_->setObjectName("billLines");
  linesView_->setItemDelegate(new BillLineDelegate(lines_, linesView_));
  items->addWidget(linesView_);
  items->addSpacing(space::md);
  items->addWidget(divider(itemsBox_));
  // A layout of its own, so rebuild() can empty and refill the totals without touching the caption
  // and the lines above.
  totals_ = new QVBoxLayout;
  totals_->setSpacing(0);
  items->addLayout(totals_);
  items->addStretch(1);
  scroll->setWidget(itemsBox_);
  lay->addWidget(scroll, 1);
  lay->addWidget(divider(page));

  auto* actions = new QHBoxLayout;
  actions->setSpacing(space::sm);
  auto* share = new IconTextButton(QStringLiteral("share"), ColorRole::primary, page);
  share->setContent(t().udhari.billShare);
  shareButton_ = share;
  shareButton_->setObjectName("billShare");
  setVariant(shareButton_, "outlined");
  // this-> is needed: the local button called share hides the method of that name. The print
  // button below does the same.
  connect(shareButton_, &QPushButton::clicked, this, [this] { this->share(); });
  actions->addWidget(shareButton_, 1);
  auto* print = new IconTextButton(QStringLiteral("print"), ColorRole::onPrimary, page);
  print->setContent(t().udhari.billPrint);
  printButton_ = print;
  printButton_->setObjectName("billPrint");
  setVariant(printButton_, "filled");
  connect(printButton_, &QPushButton::clicked, this, [this] { this->print(); });
  actions->addWidget(printButton_, 1);
  auto* full = new QToolButton(page);
  full->setObjectName("billFullDetails");
  full->setIcon(materialIcon("open_in_full", ColorRole::primary, 20));
  full->setIconSize(QSize(20, 20));
  full->setFixedSize(48, 48);
  full->setToolTip(t().udhari.billFullDetail);
  full->setCursor(Qt::PointingHandCursor);
  setVariant(full, "circle");
  connect(full, &QToolButton::clicked, this, [this] { fullDetails(); });
  actions->addWidget(full);
  lay->addLayout(actions);
  pages_->addWidget(page);

  detailSub_ = container_.listen(saleDetailProvider(saleId_), [this] { refresh(); });
  countSub_ = container_.listen(salePrintCountProvider(saleId_), [this] { refresh(); });
  settingsSub_ = container_.listen(shopSettingsProvider, [this] { refresh(); });
  refresh();
}

// Until the sale is there, the height matches the loading page's 220. After that, the items box's
// hint still contains the list's present height, so that is taken out and the height the lines
// need at the sheet's width is put in. With a hint of 400, a list now 100 high and lines needing
// 160, the result is 200 + 400 - 100 + 160 = 660. The 200 covers what lies outside the items box.
QSize SaleBillSheet::sizeHint() const {
  if (!detail_) return {560, 220};
  // The lines wrap at the sheet's width, not at the width the list has before it shows.
  const int linesWidth = 560 - 2 * space::xl - space::xs;
  // The width leaves out the page's two side margins and the items box's end margin; a change to
  // either margin in the constructor has to be made here too.
  const int lines = linesView_->contentHeight(linesWidth);
  return {560, 200 + itemsBox_->sizeHint().height() - linesView_->height() + lines};
}

void SaleBillSheet::refresh() {
  const auto& d = container_.read(saleDetailProvider(saleId_));
  detail_ = d.hasValue() ? d.value() : std::nullopt;
  const auto& c = container_.read(salePrintCountProvider(saleId_));
  printCount_ = c.hasValue() ? c.value() : 0;
  const auto& s = container_.read(shopSettingsProvider);
  settings_ = s.hasValue() ? s.value() : std::nullopt;
  pages_->setCurrentIndex(detail_ ? 1 : 0);
  if (detail_) rebuild();
  // The size hint depends on the sale, so new data needs a new layout. In the constructor's own
  // refresh() the bill has not been handed to a sheet yet, hence the null check.
  if (auto* sheet = BottomSheet::of(this)) sheet->relayout();
}

void SaleBillSheet::rebuild() {
  const SaleDetail& d = *detail_;
  const auto& u = t().udhari;
  title_->setText(u.billTitle({.number = QString::number(d.receiptNumber)}));
  roomForNastaliqInk(title_);  // here: the sheet has its direction by now
  when_->setText(formatScreenDateTime(d.soldAt));
  // The number shown is one above the stored count: a count of 0 hides the pill, and 1 reads "×2".
  pill_->setVisible(printCount_ > 0);
  pill_->setText(QStringLiteral("\u00d7") + QString::number(printCount_ + 1));

  lines_->setRows(billLines(d));
  const bool none = d.deals.empty() && d.lines.empty();
  noItems_->setVisible(none);
  linesView_->setVisible(!none);

  // This runs on each refresh with a sale, so without clearing, the totals would pile up under
  // each other.
  clearLayout(totals_);
  totals_->addWidget(kv(itemsBox_, u.billTotal,
                        (d.isReturn ? QStringLiteral("-") : QString()) + formatPkr(d.totalAmount), "billTotal",
                        std::nullopt, true));
  // Other payment methods show the total alone. A udhari sale adds what went on the account, and
  // before it the part paid if that is above 0. That test also proves amountPaid has a value, so
  // it can be dereferenced.
  if (d.paymentMethod == QLatin1String("udhari")) {
    if (d.amountPaid.value_or(0) > 0)
      totals_->addWidget(kv(itemsBox_, u.billPaid, formatPkr(*d.amountPaid), "billPaid", ColorRole::success));
    totals_->addWidget(
        kv(itemsBox_, u.billOnUdhari, formatPkr(d.udhariAmount()), "billOnUdhari", ColorRole::warning, true));
  }
}

void SaleBillSheet::share() {
  if (!detail_) return;
  ShareReceiptDialog::open(saleReceiptShareText(*detail_, settings_, zanvo::clock().now()),
                           saleReceiptFileName(*detail_));
}

void SaleBillSheet::print() {
  if (!detail_ || printing_) return;
  // Set before the task starts, so a second tap cannot send another copy while this one runs. The
  // receipt is built from the count as it stands before this copy.
  printing_ = true;
  printButton_->setEnabled(false);
  const ReceiptDoc doc = buildSaleReceiptDoc(*detail_, settings_, printCount_);
  QPointer<SaleBillSheet> self(this);
  const QString saleId = saleId_;
  QPointer<Router> router(ctx_.router);
  // printSaleCopy counts the copy (not when nothing was sent) even if the sheet closes first.
  QCoro::connect(printSaleCopy(doc, saleId), this, [self, router](SaleCopyOutcome outcome) {
    if (!self) return;
    showPrintOutcome(outcome.print, router);
    // Shown apart from the print outcome, because the copy can be printed and still fail to be
    // counted.
    if (!outcome.countFailure.isEmpty()) showError(outcome.countFailure);
    self->printing_ = false;
    self->printButton_->setEnabled(true);
    // Emitted last, when printing_ is cleared and the button is on again, so a slot may start
    // another print.
    emit self->printed();
  });
}

void SaleBillSheet::fullDetails() {
  // The router and the route are copied out first, because closing the sheet may destroy this
  // widget; after closeWith() no member is used. The route carries the ledger's route along.
  Router* router = ctx_.router;
  const QString route = routes::saleDetail(saleId_, ledgerRoute_);
  BottomSheet::closeWith(this);
  if (router) router->push(route);
}

// The widget is made without a parent and handed to BottomSheet::show(). The returned pointer lets
// the caller connect to printed(); the user can close the sheet, so it should not be kept as a
// plain pointer. The 560 matches the width in sizeHint(), and a bill taller than the limit scrolls
// inside.
SaleBillSheet* showSaleBillSheet(ScreenContext& ctx, const QString& saleId, const QString& ledgerRoute) {
  auto* sheet = new SaleBillSheet(ctx, saleId, ledgerRoute);
  BottomSheet::show(sheet, SheetOptions{.maxWidth = 560, .maxHeightFraction = 0.9});
  return sheet;
}

}  // namespace zanvo::features
