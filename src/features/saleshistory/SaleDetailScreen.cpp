/*
 * Shows one recorded sale or refund in full: a header, the deals and lines sold, the totals, and a
 * bottom bar that offers a refund or exchange, or says why there is none. The constructor builds
 * the fixed frame once and listens to four providers: the sale, the user's role, the session and
 * the shop settings. Each change runs refresh(), which reads them all again, keeps the result in
 * detail_ and block_, and has the body or the bar rebuilt only when what it shows has changed. The
 * two rebuild methods read those members alone, so refresh() has to set them first. The refund
 * itself happens in the sheet that openRefund() opens.
 */
#include "features/saleshistory/SaleDetailScreen.h"

#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "core/sale/RefundSplit.h"
#include "core/navigation/Location.h"
#include "core/printing/QuantityText.h"
#include "data/saleshistory/RefundWrites.h"
#include "data/saleshistory/SaleDetailQueries.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/settings/ShopSettings.h"
#include "features/saleshistory/RefundRules.h"
#include "features/saleshistory/RefundSheet.h"
#include "features/saleshistory/SalesWidgets.h"
#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/ScreenBar.h"
#include "ui/widgets/TextAlign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::sales;

namespace {

// The wall clock (the write clock, which tests fix): what a shown or chosen date is measured from.
QDateTime uiNow() { return zanvo::clock().now(); }

// Nastaliq ink reaches above and below the font's line; a one-line label gets room for it.
void fitInk(QLabel* label) {
  // The style sheet's font is applied when a widget is polished, which normally happens just
  // before it is shown. Without this call the metrics below could come from the default font.
  label->ensurePolished();
  const QFontMetrics fm(label->font());
  // Takes the taller of the font's line and the text's real ink, plus 4 pixels: a 20 pixel line
  // with 27 pixels of ink gives a minimum of 31. The height is measured from the current text, so
  // call this after the text and its style are set. It is only a minimum, so a wrapped label can
  // still grow.
  label->setMinimumHeight(std::max(fm.height(), fm.tightBoundingRect(label->text()).height()) + 4);
}

// A label, a gap and the value; emphasised rows are larger and heavier.
QWidget* totalRow(const QString& label, const QString& value, std::optional<ColorRole> color, bool emphasised,
                  QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(space::lg, space::xs, space::lg, space::xs);
  const TextRole role = emphasised ? TextRole::titleMedium : TextRole::bodyMedium;
  auto* l = makeLabel(label, role, row);
  auto* v = makeLabel(value, role, row);
  v->setObjectName(QStringLiteral("detailTotalValue"));
  // Without a colour of its own, a row falls back to the secondary colour for both label and
  // value.
  setTextColor(l, color.value_or(ColorRole::secondary));
  setTextColor(v, color.value_or(ColorRole::secondary));
  if (emphasised) setTextWeight(v, 700);
  h->addWidget(l, 1);
  h->addSpacing(space::md);
  h->addWidget(v);
  return row;
}

// One sold item with its stored line total. The amount is not worked out here from quantity and
// price, so the row shows what was recorded with the sale.
QWidget* lineRow(const SaleLineDetail& line, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("detailLine"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(space::lg, space::sm, space::lg, space::sm);
  h->setSpacing(space::md);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(space::xxs);
  const QString name = line.variantLabel ? line.productName + QStringLiteral(" · ") + *line.variantLabel : line.productName;
  auto* title = makeLabel(name, TextRole::bodyLarge, row);
  title->setWordWrap(true);
  alignReadingStart(title);
  texts->addWidget(title);
  // A line counts as weighed when quantityGrams is set, and then shows the weight and rateAtSale.
  // Otherwise it shows a count and unitPrice, so 3 pieces at 50 read as 3 × and the formatted 50.
  // A missing count shows as 0 and a missing unit is passed on as empty text.
  const QString sub = line.quantityGrams
                          ? weighedQuantityText(*line.quantityGrams, line.weighedUnit.value_or(QString())) + QStringLiteral(" @ ") +
                                formatPkr(line.rateAtSale)
                          : QString::number(line.quantity.value_or(0)) + QStringLiteral(" \u00d7 ") + formatPkr(line.unitPrice);
  auto* subtitle = makeLabel(sub, TextRole::bodySmall, row);
  setTextColor(subtitle, ColorRole::secondary);
  alignReadingStart(subtitle);
  texts->addWidget(subtitle);
  h->addLayout(texts, 1);
  auto* amount = makeLabel(formatPkr(line.lineTotal), TextRole::bodyLarge, row);
  amount->setObjectName(QStringLiteral("detailLineAmount"));
  setTextWeight(amount, 700);
  h->addWidget(amount, 0, Qt::AlignVCenter);
  return row;
}

// A deal as the receipt shows its block: the deal's name (with how many), what was in it, and
// its price, which the subtotal includes.
QWidget* dealRow(const SaleDealBlock& deal, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("detailDeal"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(space::lg, space::sm, space::lg, space::sm);
  h->setSpacing(space::md);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(space::xxs);
  QString name = deal.dealName;
  // A single deal shows its bare name; the count is added from two upwards, as in "name × 2".
  if (deal.quantity >= 2) name += QStringLiteral(" \u00d7 ") + QString::number(deal.quantity);
  auto* title = makeLabel(name, TextRole::bodyLarge, row);
  title->setObjectName(QStringLiteral("detailDealName"));
  title->setWordWrap(true);
  alignReadingStart(title);
  texts->addWidget(title);
  for (const QString& label : deal.componentLabels) {
    auto* part = makeLabel(QStringLiteral("\u00b7 ") + label, TextRole::bodySmall, row);
    part->setWordWrap(true);
    setTextColor(part, ColorRole::secondary);
    alignReadingStart(part);
    texts->addWidget(part);
  }
  h->addLayout(texts, 1);
  auto* amount = makeLabel(formatPkr(deal.lineTotal), TextRole::bodyLarge, row);
  amount->setObjectName(QStringLiteral("detailDealAmount"));
  setTextWeight(amount, 700);
  h->addWidget(amount, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace

// The parameter ctx is moved into ctx_, so id_ is read from the member and not from the parameter.
// That depends on ctx_ being declared before id_ in the class, because members are initialised in
// order of declaration.
SaleDetailScreen::SaleDetailScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), id_(ctx_.match.param(QStringLiteral("id"))) {
  setObjectName(QStringLiteral("saleDetailScreen"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  QHBoxLayout* bl = nullptr;
  // topBar() hands back the bar's own layout through bl, which is null until then; the title and
  // both buttons are added to it.
  auto* top = topBar(this, &bl);
  auto* backButton = barButton(backIcon(this), t().common.back, "detailBack", top);
  connect(backButton, &QToolButton::clicked, this, [this] { back(); });
  bl->addWidget(backButton);
  title_ = makeLabel(QString(), TextRole::titleLarge, top);
  title_->setObjectName(QStringLiteral("detailTitle"));
  bl->addWidget(title_, 1);
  receipt_ = barButton(QStringLiteral("print"), t().sales.receipt, "detailReceipt", top);
  connect(receipt_, &QToolButton::clicked, this, [this] {
    if (ctx_.router) ctx_.router->push(routes::receipt(id_));
  });
  bl->addWidget(receipt_);
  lay->addWidget(top);
  lay->addWidget(dividerLine(this));

  // The order of the pages matters: refresh() picks them by index, 0 for the waiting page and 1
  // for the scrolling sale.
  stack_ = new QStackedWidget(this);
  stack_->addWidget(waitingPage(stack_));
  auto* scroll = new QScrollArea(stack_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget(scroll);
  setSurface(page, Surface::page);
  auto* pageLayout = new QHBoxLayout(page);
  pageLayout->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
  body_ = new QWidget(page);
  body_->setMaximumWidth(760);  // the bottom bar's column below keeps the same width
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(space::md);
  // Keeps a short sale at the top of the page instead of stretching its column over the whole
  // height of the view.
  pageLayout->addWidget(body_, 1, Qt::AlignTop);
  scroll->setWidget(page);
  stack_->addWidget(scroll);
  lay->addWidget(stack_, 1);

  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("detailBottomBar"));
  setSurface(bar_, Surface::raised);
  auto* barOuter = new QHBoxLayout(bar_);
  barOuter->setContentsMargins(space::lg, space::md, space::lg, space::md);
  // The buttons line up with the column above them, not with the window's edges.
  auto* barColumn = new QWidget(bar_);
  barColumn->setObjectName(QStringLiteral("detailBarColumn"));
  barColumn->setMaximumWidth(760);
  barLayout_ = new QVBoxLayout(barColumn);
  barLayout_->setContentsMargins(0, 0, 0, 0);
  barOuter->addWidget(barColumn, 1);
  lay->addWidget(bar_);

  state::ProviderContainer& c = *ctx_.container;
  // All four inputs lead to the same refresh(). The role, the session and the settings only feed
  // the refund check, so a change in them can alter the bar but leaves the body as it is.
  subs_.push_back(c.listen(saleDetailProvider(id_), [this] { refresh(); }));
  subs_.push_back(c.listen(currentUserRoleProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(currentSessionProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(shopSettingsProvider, [this] { refresh(); }));
  // The first fill. It has to stay last, because refresh() uses the title, the receipt button, the
  // stack and both layouts made above.
  refresh();
}

// Returns to the place named in the location's "from" parameter, but only if safeBackOrigin()
// yields a route for it; otherwise to the sales list.
void SaleDetailScreen::back() {
  if (!ctx_.router) return;
  const auto& params = ctx_.match.location.params;
  const auto from = params.contains(QStringLiteral("from")) ? std::optional<QString>(params.value(QStringLiteral("from")))
                                                            : std::nullopt;
  ctx_.router->go(nav::safeBackOrigin(from).value_or(routes::sales()));
}

void SaleDetailScreen::refresh() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& v = c.read(saleDetailProvider(id_));
  // A sale that has not loaded and a result that holds no sale both end up empty here, and both
  // show the waiting page.
  std::optional<SaleDetail> detail = v.hasValue() ? v.value() : std::nullopt;
  std::optional<RefundBlock> block;
  if (detail) {
    const auto& session = c.read(currentSessionProvider);
    const auto userId = session ? std::optional<QString>(session->user.id) : std::nullopt;
    const auto& settings = c.read(shopSettingsProvider);
    // The refund window stays empty until the settings have loaded and exist; refundBlockReason()
    // is then called without a number of days.
    const auto window = settings.hasValue() && settings.value() ? settings.value()->refundWindowDays : std::nullopt;
    block = refundBlockReason(c.read(currentUserRoleProvider), *detail, userId, window);
  }
  // On the first run detail and detail_ may both be empty and so compare equal; shown_ makes sure
  // that everything is still set up once. The comparison must come before the move below, which
  // leaves detail without its value.
  const bool changed = detail != detail_ || !shown_;
  // The bar also depends on the sale itself, through its payment method, so a changed sale
  // rebuilds it even when the block reason is the same.
  const bool barChanged = block != block_ || changed;
  detail_ = std::move(detail);
  block_ = block;
  shown_ = true;
  receipt_->setVisible(detail_.has_value());
  title_->setVisible(detail_.has_value());
  stack_->setCurrentIndex(detail_ ? 1 : 0);
  if (changed) rebuildBody();
  if (barChanged) rebuildBar();
}

void SaleDetailScreen::rebuildBody() {
  // Cleared before the check for a sale, so that nothing of an earlier sale stays behind when the
  // detail becomes empty.
  clearLayout(bodyLayout_);
  if (!detail_) return;
  const SaleDetail& d = *detail_;
  title_->setText(d.isReturn ? t().sales.refundNumber({.number = d.receiptNumber}) : t().sales.saleNumber({.number = d.receiptNumber}));
  const ColorRole tone = d.isReturn ? ColorRole::error : ColorRole::success;

  auto* header = new QFrame(body_);
  header->setObjectName(QStringLiteral("detailHeader"));
  setSurface(header, Surface::banner, tone);
  auto* hv = new QVBoxLayout(header);
  hv->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
  hv->setSpacing(space::sm);
  auto* first = new QHBoxLayout();
  first->setSpacing(space::sm);
  first->addWidget(new IconLabel(d.isReturn ? QStringLiteral("undo") : QStringLiteral("receipt_long"), tone, 20, header));
  auto* when = makeLabel(formatShortDateTime(d.soldAt, uiNow()), TextRole::bodyMedium, header);
  when->setObjectName(QStringLiteral("detailWhen"));
  setTextColor(when, ColorRole::secondary);
  alignReadingStart(when);
  first->addWidget(when, 1);
  // The method's stored code, the same in every language (as in the history and on paper).
  auto* method = pill(d.paymentMethod, ColorRole::primary, header);
  method->setObjectName(QStringLiteral("detailMethod"));
  first->addWidget(method);
  hv->addLayout(first);

  // Adds one line in the error colour to the header, with an icon in front unless the icon name is
  // empty. fitInk() comes after the text is in place because it measures that text.
  auto stateLine = [&](const QString& icon, const QString& text) {
    auto* row = new QHBoxLayout();
    row->setSpacing(space::xs);
    if (!icon.isEmpty()) row->addWidget(new IconLabel(icon, ColorRole::error, 18, header));
    auto* l = makeLabel(text, TextRole::bodyMedium, header);
    l->setObjectName(QStringLiteral("detailRefundState"));
    l->setWordWrap(true);
    setTextColor(l, ColorRole::error);
    fitInk(l);
    row->addWidget(l, 1);
    hv->addLayout(row);
  };
  // At most one state line is shown. A return that knows its original receipt names it; otherwise
  // a refund date wins over hasRefund, so a sale with both shows the date and not the partial
  // refund text.
  if (d.isReturn && d.originalReceiptNumber) {
    stateLine(QString(), t().sales.refundOfSale({.number = *d.originalReceiptNumber}));
    if (d.refundReason) {
      // A reason code without a label is shown as stored. The note is trimmed first, so one made
      // only of spaces adds no colon: "Other" with " torn bag " becomes "Other: torn bag".
      QString reason = refundReasonLabel(*d.refundReason).value_or(*d.refundReason);
      const QString note = d.refundReasonNote.value_or(QString()).trimmed();
      if (!note.isEmpty()) reason += QStringLiteral(": ") + note;
      auto* r = makeLabel(reason, TextRole::bodySmall, header);
      r->setObjectName(QStringLiteral("detailReason"));
      r->setWordWrap(true);
      setTextColor(r, ColorRole::secondary);
      fitInk(r);
      hv->addWidget(r);
    }
  } else if (d.refundedAt) {
    stateLine(QStringLiteral("undo"), t().sales.refundedOn({.when = formatShortDateTime(*d.refundedAt, uiNow())}));
  } else if (d.hasRefund) {
    stateLine(QStringLiteral("undo"), t().sales.partiallyRefunded);
  }
  if (d.customerName) {
    auto* row = new QHBoxLayout();
    row->setSpacing(space::xs);
    row->addWidget(new IconLabel(QStringLiteral("person"), ColorRole::secondary, 18, header));
    auto* name = makeLabel(*d.customerName, TextRole::bodyMedium, header);
    name->setObjectName(QStringLiteral("detailCustomer"));
    alignReadingStart(name);
    row->addWidget(name, 1);
    hv->addLayout(row);
  }
  // The minus sign is put on here for returns, so totalAmount is taken as unsigned. The total row
  // further down shows the same amount without a sign and marks a return by colour alone.
  auto* amount = makeLabel((d.isReturn ? QStringLiteral("-") : QString()) + formatPkr(d.totalAmount), TextRole::displayMedium, header);
  amount->setObjectName(QStringLiteral("detailAmount"));
  setTextWeight(amount, 700);
  alignReadingStart(amount);
  if (d.isReturn) setTextColor(amount, ColorRole::error);
  hv->addWidget(amount);
  // Shown only when udhariRefundSplit() returns a split: the part put on the customer's account
  // and the part paid back in cash, both written with paisa, unlike the other amounts on this
  // screen.
  if (const auto split = udhariRefundSplit(d.isReturn, d.paymentMethod, d.totalAmount, d.udhariCredit)) {
    auto* parts = makeLabel(t().sales.refundSplit({.credit = formatPkrWithPaisa(split->onAccount),
                                                   .cash = formatPkrWithPaisa(split->cashBack)}),
                            TextRole::bodyMedium, header);
    parts->setObjectName(QStringLiteral("detailRefundSplit"));
    parts->setWordWrap(true);
    setTextColor(parts, ColorRole::error);
    alignReadingStart(parts);
    hv->addWidget(parts);
  }
  bodyLayout_->addWidget(header);

  bodyLayout_->addWidget(makeLabel(t().sales.items, TextRole::titleMedium, body_));
  auto* card = new QFrame(body_);
  card->setObjectName(QStringLiteral("detailLines"));
  setSurface(card, Surface::card);
  auto* cv = new QVBoxLayout(card);
  cv->setContentsMargins(0, space::xs, 0, space::sm);
  cv->setSpacing(0);
  for (size_t i = 0; i < d.deals.size(); ++i) {
    if (i > 0) cv->addWidget(dividerLine(card));
    cv->addWidget(dealRow(d.deals[i], card));
  }
  for (size_t i = 0; i < d.lines.size(); ++i) {
    // Deals come first and lines follow in the same card, so the first line needs a divider only
    // if a deal stands above it. Two deals and one line give three dividers: between the deals,
    // before the line, and before the totals.
    if (i > 0 || !d.deals.empty()) cv->addWidget(dividerLine(card));
    cv->addWidget(lineRow(d.lines[i], card));
  }
  if (!d.lines.empty() || !d.deals.empty()) cv->addWidget(dividerLine(card));
  cv->addSpacing(space::xs);
  cv->addWidget(totalRow(t().sales.subtotal, formatPkr(d.subtotal), std::nullopt, false, card));
  // The discount is held as a positive amount and negated for display, so 50 is formatted as -50.
  // Without a discount the row is left out.
  if (d.discountAmount > 0) {
    cv->addWidget(totalRow(t().sales.discount, formatPkr(-d.discountAmount), ColorRole::warning, false, card));
  }
  cv->addWidget(totalRow(t().sales.total, formatPkr(d.totalAmount), d.isReturn ? ColorRole::error : ColorRole::primary,
                         true, card));
  bodyLayout_->addWidget(card);
  bodyLayout_->addStretch(1);
}

void SaleDetailScreen::rebuildBar() {
  clearLayout(barLayout_);
  // Hidden first, so each path below has to show the bar again once it has something to put in it.
  bar_->hide();
  // This check must come before the one on block_: refresh() leaves block_ empty both when there
  // is no sale and when nothing stands against a refund.
  if (!detail_) return;
  if (!block_) {
    auto* row = new QHBoxLayout();
    row->setSpacing(space::sm);
    auto* refund = new IconTextButton(QStringLiteral("undo"), ColorRole::error, bar_);
    refund->setObjectName(QStringLiteral("detailRefund"));
    refund->setContent(t().sales.returnRefundItems);
    setVariant(refund, "outlined");
    connect(refund, &QPushButton::clicked, this, [this] { openRefund(false); });
    row->addWidget(refund, 1);
    // A sale with the stored method "udhari" gets the refund button alone, over the full width.
    // With other methods the two buttons share the width equally.
    if (detail_->paymentMethod != QLatin1String("udhari")) {
      auto* exchange = new IconTextButton(QStringLiteral("swap_horiz"), ColorRole::onPrimary, bar_);
      exchange->setObjectName(QStringLiteral("detailExchange"));
      exchange->setContent(t().sales.exchangeItems);
      setVariant(exchange, "filled");
      connect(exchange, &QPushButton::clicked, this, [this] { openRefund(true); });
      row->addWidget(exchange, 1);
    }
    barLayout_->addLayout(row);
    bar_->show();
    return;
  }
  // Only these three reasons are explained to the user. With any other reason the bar stays
  // hidden.
  if (*block_ == RefundBlock::notOwnSale || *block_ == RefundBlock::notToday || *block_ == RefundBlock::tooOld) {
    auto* row = new QHBoxLayout();
    row->setSpacing(space::sm);
    row->addWidget(new IconLabel(QStringLiteral("info"), ColorRole::secondary, 20, bar_), 0, Qt::AlignTop);
    auto* text = makeLabel(refundBlockText(*block_).value_or(QString()), TextRole::bodyMedium, bar_);
    text->setObjectName(QStringLiteral("detailBlockText"));
    text->setWordWrap(true);
    setTextColor(text, ColorRole::secondary);
    row->addWidget(text, 1);
    barLayout_->addLayout(row);
    bar_->show();
  }
}

// Both buttons end here and differ only in the flag. No callback is passed to the sheet; the
// screen changes only when one of the providers it listens to reports a change.
void SaleDetailScreen::openRefund(bool exchange) {
  showRefundSheet(ctx_, id_, exchange);
}

}  // namespace zanvo::features
