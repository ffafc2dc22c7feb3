/*
 * Shows one sale or refund as paper and keeps it current. The constructor builds every widget
 * once, then listens to the sale, its print count, the shop settings and the user's role; a change
 * in one of them runs refresh(), which rereads all four and redraws. The detail_ it stores is the
 * gate for the rest: while empty, the waiting page shows and share(), print() and the next button
 * do nothing. print() hands a finished document to a background task and never raises the count
 * itself; the new count comes back through the listener.
 */
#include "features/receipts/ReceiptScreen.h"

#include "core/auth/Roles.h"
#include "core/navigation/Routes.h"
#include "data/auth/Roles.h"
#include "data/printing/PrintDispatch.h"
#include "data/printing/PrinterPreferences.h"
#include "data/printing/SaleCopyPrint.h"
#include "data/printing/SaleReceiptDoc.h"
#include "data/printing/SaleReceiptText.h"
#include "data/saleshistory/SaleDetailQueries.h"
#include "data/shared/Clock.h"
#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PaperPage.h"
#include "ui/widgets/PrintFeedback.h"
#include "ui/widgets/ReceiptPaperView.h"
#include "ui/widgets/ScreenBar.h"
#include "ui/widgets/ShareReceiptDialog.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// The wall clock (the write clock, which tests fix): what a shown or chosen date is measured from.
QDateTime uiNow() { return zanvo::clock().now(); }

}  // namespace

ReceiptScreen::ReceiptScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), id_(ctx_.match.param(QStringLiteral("id"))) {
  setObjectName(QStringLiteral("receiptScreen"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);

  QHBoxLayout* bl = nullptr;
  auto* bar = screenBar(this, &bl);
  lead_ = barButton(QStringLiteral("home"), t().sales.home, "receiptLead", bar);
  connect(lead_, &QToolButton::clicked, this, [this] { leave(); });
  bl->addWidget(lead_);
  title_ = makeLabel(t().sales.receipt, TextRole::titleLarge, bar);
  bl->addWidget(title_, 1);
  shareAction_ = barButton(QStringLiteral("share"), t().sales.share, "receiptShareAction", bar);
  printAction_ = barButton(QStringLiteral("print"), t().sales.print, "receiptPrintAction", bar);
  connect(shareAction_, &QToolButton::clicked, this, [this] { share(); });
  connect(printAction_, &QToolButton::clicked, this, [this] { print(); });
  bl->addWidget(shareAction_);
  bl->addWidget(printAction_);
  lay->addWidget(bar);
  lay->addWidget(dividerLine(this));

  // Page order matters: refresh() picks index 0 for waiting and 1 for the paper, so the waiting
  // page has to be added first.
  stack_ = new QStackedWidget(this);
  stack_->addWidget(waitingPage(stack_));

  paper_ = addPaperPage(stack_, "receiptScroll");
  lay->addWidget(stack_, 1);

  panel_ = new QFrame(this);
  panel_->setObjectName(QStringLiteral("receiptPanel"));
  setSurface(panel_, Surface::raised);
  panel_->setProperty(kSnackClearanceProperty, true);
  lay->addWidget(dividerLine(this));
  // The buttons keep to the paper's column above them rather than spanning a wide window.
  panelOuter_ = new QHBoxLayout(panel_);
  panelOuter_->setContentsMargins(space::lg, space::md, space::lg, space::md);
  auto* column = new QWidget(panel_);
  column->setObjectName(QStringLiteral("receiptActions"));
  panelOuter_->addWidget(column, 1);
  auto* pv = new QVBoxLayout(column);
  pv->setContentsMargins(0, 0, 0, 0);
  pv->setSpacing(space::sm);
  hint_ = new QWidget(column);
  auto* hl = new QHBoxLayout(hint_);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->setSpacing(space::xs);
  hl->addStretch(1);
  hl->addWidget(new IconLabel(QStringLiteral("content_copy"), ColorRole::muted, 16, hint_));
  hintText_ = makeLabel(QString(), TextRole::bodySmall, hint_);
  hintText_->setObjectName(QStringLiteral("receiptPrintedHint"));
  setTextColor(hintText_, ColorRole::muted);
  hl->addWidget(hintText_);
  hl->addStretch(1);
  pv->addWidget(hint_);
  pv->addLayout(sharePrintRow({t().sales.share, "receiptShare", [this] { share(); }},
                              {t().sales.print, "receiptPrint", [this] { print(); }}, column));
  next_ = new IconTextButton(QStringLiteral("add"), ColorRole::onPrimary, column);
  next_->setObjectName(QStringLiteral("receiptNext"));
  setVariant(next_, "filled");
  // The target is chosen at click time from detail_, so one button serves both kinds: a refund
  // leads to the sales list, a sale to a new sale.
  connect(next_, &QPushButton::clicked, this, [this] {
    if (!ctx_.router || !detail_) return;
    ctx_.router->go(detail_->isReturn ? routes::sales() : routes::newSale());
  });
  pv->addWidget(next_);
  lay->addWidget(panel_);

  // Subscribing comes last because refresh() writes to the widgets above without null checks. The
  // handles live in subs_, since the callbacks capture this and must not outlive the screen. The
  // direct call at the end draws the first state without waiting for a change.
  state::ProviderContainer& c = *ctx_.container;
  subs_.push_back(c.listen(shopSettingsProvider, [this] { refresh(); }));
  subs_.push_back(c.listen(saleDetailProvider(id_), [this] { refresh(); }));
  subs_.push_back(c.listen(salePrintCountProvider(id_), [this] { refresh(); }));
  subs_.push_back(c.listen(currentUserRoleProvider, [this] { refresh(); }));
  refresh();
}

ReceiptScreen::~ReceiptScreen() = default;

void ReceiptScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  fitActions();
}

// Centres the buttons by splitting the width left over beside the paper, never going below the
// normal page margin. With a screen 1000 wide and a paper 400 wide, each side gets 300; on a
// screen narrower than the paper the difference is negative and space::lg applies.
void ReceiptScreen::fitActions() {
  const int column = ReceiptPaperView::paperWidth(paper_->paper());
  const int side = std::max(int(space::lg), (width() - column) / 2);
  panelOuter_->setContentsMargins(side, space::md, side, space::md);
}

// A loaded receipt leads home, matching the icon refresh() sets. Before that the button is a back
// arrow: it pops if there is a page to return to, otherwise it opens the sales list.
void ReceiptScreen::leave() {
  if (!ctx_.router) return;
  if (detail_) {
    ctx_.router->go(routes::home());
  } else if (ctx_.router->canPop()) {
    ctx_.router->pop();
  } else {
    ctx_.router->go(routes::sales());
  }
}

void ReceiptScreen::refresh() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& detail = c.read(saleDetailProvider(id_));
  // Loading, failure and a missing sale all end up as an empty detail_, so each shows the waiting
  // page. A print count not yet known reads as 0.
  detail_ = detail.hasValue() ? detail.value() : std::nullopt;
  const auto& settings = c.read(shopSettingsProvider);
  settings_ = settings.hasValue() ? settings.value() : std::nullopt;
  printCount_ = c.read(salePrintCountProvider(id_)).valueOr(0);

  const bool known = detail_.has_value();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  lead_->setIcon(materialIcon(
      known ? QStringLiteral("home") : (rtl ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back")),
      ColorRole::primary, 22));
  lead_->setToolTip(known ? t().sales.home : t().common.back);
  title_->setVisible(known);
  shareAction_->setVisible(known);
  printAction_->setVisible(known);
  panel_->setVisible(known);
  stack_->setCurrentIndex(known ? 1 : 0);
  if (!known) return;

  // The paper is set before fitActions(), which takes its column width from it. Reloading it here
  // means a changed printer preference shows at the next refresh.
  paper_->setPaper(loadWinPaper());
  fitActions();
  paper_->setDocument(buildScreenReceiptDoc(*detail_, settings_, printCount_));
  hint_->setVisible(printCount_ > 0);
  hintText_->setText(t().sales.printedTimesHint({.n = printCount_}));
  fitInkLine(hintText_);
  if (detail_->isReturn) {
    next_->setIconName(QStringLiteral("check"));
    next_->setContent(t().common.done);
    next_->show();
  } else {
    next_->setIconName(QStringLiteral("add"));
    next_->setContent(t().sales.newSale);
    // Only a user who may create sales sees New Sale; Done after a refund needs no permission.
    next_->setVisible(roleHasPermission(c.read(currentUserRoleProvider), QStringLiteral("sales.create")));
  }
}

void ReceiptScreen::share() {
  if (!detail_) return;
  ShareReceiptDialog::open(saleReceiptShareText(*detail_, settings_, uiNow()), saleReceiptFileName(*detail_),
                           ctx_.host ? ctx_.host->window() : nullptr);
}

void ReceiptScreen::print() {
  if (!detail_) return;
  // The id and document are taken now, because a refresh may replace detail_ while the print is
  // still running.
  const QString saleId = detail_->id;
  ReceiptDoc doc;
  try {
    doc = buildSaleReceiptDoc(*detail_, settings_, printCount_);
  } catch (const std::exception& e) {
    showErrorFor(e);
    return;
  }
  // Raised only once the document is built, so the early return above leaves the counter balanced.
  // Overlapping prints each add one.
  ++printsRunning_;
  QPointer<ReceiptScreen> self(this);
  QPointer<Router> router(ctx_.router);
  // The copy is counted by printSaleCopy itself, so leaving the screen before the printer
  // answers still counts it; only what is shown depends on the screen.
  QCoro::connect(printSaleCopy(std::move(doc), saleId), this, [self, router](SaleCopyOutcome outcome) {
    if (!self) return;
    --self->printsRunning_;
    // Printing and counting can fail separately, so paper may come out and a count error still be
    // shown.
    showPrintOutcome(outcome.print, router);
    if (!outcome.countFailure.isEmpty()) showError(outcome.countFailure);
  });
}

}  // namespace zanvo::features
