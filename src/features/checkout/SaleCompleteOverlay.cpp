/*
 * Builds the page that follows a written sale and runs its three actions. The constructor lays out
 * the badge, receipt number, total and buttons, then follows the count of printed copies, which
 * print() hands to the receipt document. print() works from the sale's stored detail, sends one
 * copy at a time and reports once the answer comes back. Done and the link to the printer settings
 * both close through ModalOverlay::closeWith, and the route given there reaches the caller's
 * callback in showSaleCompleteOverlay.
 */
#include "features/checkout/SaleCompleteOverlay.h"

#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "data/printing/PrintDispatch.h"
#include "data/printing/SaleCopyPrint.h"
#include "data/printing/SaleReceiptDoc.h"
#include "data/saleshistory/SaleDetailQueries.h"
#include "data/settings/ShopSettings.h"
#include "features/checkout/CheckoutRules.h"
#include "i18n/Strings.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PrintFeedback.h"
#include "ui/widgets/TextAlign.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

namespace {

// The round badge: a circle of the success colour at low opacity holding a check mark.
class SuccessBadge : public QWidget {
public:
  explicit SuccessBadge(QWidget* parent) : QWidget(parent) { setFixedSize(96, 96); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor success = roleColor(ColorRole::success);
    // Without a pen the ellipse is fill only; the painter's default pen would draw a ring around
    // it.
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(success, 0.15));
    p.drawEllipse(rect());
    paintIcon(p, QRectF(rect()), QStringLiteral("check_circle"), success, 60);
  }
};

}  // namespace

// The sale is moved into sale_, so everything below must read the member and not the emptied
// parameter.
SaleCompleteOverlay::SaleCompleteOverlay(state::ProviderContainer& container, CompletedSale sale, QWidget* parent)
    : QWidget(parent), container_(container), sale_(std::move(sale)) {
  setObjectName("saleComplete");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(space::xxl, space::xxl, space::xxl, space::xxl);
  auto* column = new QWidget(this);
  column_ = column;
  // The stretch gives the column the full height, while the centring keeps it from filling the
  // width; resizeEvent sets that.
  outer->addWidget(column, 1, Qt::AlignHCenter);
  auto* lay = new QVBoxLayout(column);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(space::lg);
  // This stretch and the one after the total box share the spare height, so the sale's figures
  // stay centred and the buttons stay at the bottom.
  lay->addStretch(1);
  lay->addWidget(new SuccessBadge(column), 0, Qt::AlignHCenter);
  auto* title = makeLabel(t().checkout.saleComplete, TextRole::displayLarge, column);
  title->setObjectName("saleCompleteTitle");
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  lay->addWidget(title);
  auto* receipt = makeLabel(t().common.receiptNo({.n = sale_.receiptNumber}), TextRole::bodyLarge, column);
  receipt->setObjectName("saleCompleteReceipt");
  receipt->setAlignment(Qt::AlignCenter);
  setTextColor(receipt, ColorRole::secondary);
  lay->addWidget(receipt);
  auto* totalBox = new QFrame(column);
  setSurface(totalBox, Surface::card);
  auto* tl = new QVBoxLayout(totalBox);
  tl->setContentsMargins(space::xxl, space::lg, space::xxl, space::lg);
  auto* total = makeLabel(formatPkr(sale_.total), TextRole::displayLarge, totalBox);
  total->setObjectName("saleCompleteTotal");
  keepLatin(total);
  total->setAlignment(Qt::AlignCenter);
  total->setStyleSheet(QStringLiteral("font-size: 36px; font-weight: 800;"));
  tl->addWidget(total);
  lay->addWidget(totalBox);
  lay->addStretch(1);
  // The buttons stay in reach: a print's bars (the lasting "Set up" one too) sit above them.
  auto* actions = new QWidget(column);
  actions->setObjectName("saleCompleteActions");
  actions->setProperty(kSnackClearanceProperty, true);
  auto* al = new QVBoxLayout(actions);
  al->setContentsMargins(0, 0, 0, 0);
  al->setSpacing(space::lg);
  auto* row = new QHBoxLayout;
  row->setSpacing(space::md);
  auto* shareButton = new IconTextButton("share", ColorRole::primary, actions);
  shareButton->setContent(t().common.share);
  shareButton->setObjectName("saleShare");
  setVariant(shareButton, "outlined");
  connect(shareButton, &QPushButton::clicked, this, [this] { share(); });
  print_ = new IconTextButton("print", ColorRole::primary, actions);
  print_->setContent(t().common.print);
  print_->setObjectName("salePrint");
  setVariant(print_, "outlined");
  connect(print_, &QPushButton::clicked, this, [this] { print(); });
  row->addWidget(shareButton, 1);
  row->addWidget(print_, 1);
  al->addLayout(row);
  auto* done = new IconTextButton("done", ColorRole::onPrimary, actions);
  done->setContent(t().common.done);
  done->setObjectName("saleDone");
  done->setToolTip(QStringLiteral("Enter"));
  setVariant(done, "filled");
  connect(done, &QPushButton::clicked, this, [this] { ModalOverlay::closeWith(this, routes::home()); });
  al->addWidget(done);
  lay->addWidget(actions);
  // Focus given to the overlay lands on Done, which the setFocus() in showSaleCompleteOverlay
  // relies on.
  setFocusProxy(done);
  // Copies already printed decide the next one's mark, as on the receipt screen.
  printCountSub_ = container_.listen(salePrintCountProvider(sale_.saleId), [this] {
    printCount_ = container_.read(salePrintCountProvider(sale_.saleId)).valueOr(0);
  });
  // Sets the starting count; the listener above keeps it current afterwards. Without a value to
  // read, the count is taken as 0.
  printCount_ = container_.read(salePrintCountProvider(sale_.saleId)).valueOr(0);
}

// The room between the side margins is held between 200 and 440 px: 900 gives 440, 300 stays 300,
// and 150 gives 200, as the lower bound is applied last.
void SaleCompleteOverlay::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // As wide as a phone's screen at most, and never wider than the window allows.
  column_->setFixedWidth(std::max(200, std::min(440, width() - 2 * space::xxl)));
}

// The text goes to the clipboard in any case; the message needs a snack bar host and is skipped
// without one.
void SaleCompleteOverlay::share() {
  QGuiApplication::clipboard()->setText(saleShareText(sale_.receiptNumber, sale_.total));
  if (auto* h = SnackBarHost::instance()) h->showMessage(t().checkout.shareCopied, SnackKind::success);
}

void SaleCompleteOverlay::print() {
  // One print at a time: the flag is set just before sending and cleared when the answer arrives,
  // so it also stops calls that do not come through the disabled button.
  if (printing_) return;
  // The read comes before any state changes, so a failure here leaves the button enabled and
  // nothing to undo.
  const auto detail = readSaleDetail(sale_.saleId);
  if (!detail) {
    showError(t().ui.printFailed);
    return;
  }
  // Settings that have no value yet do not hold up the print; the document is then built without
  // them.
  const auto& settings = container_.read(shopSettingsProvider);
  // printCount_ is the number of copies before this one, so it is 0 for the first.
  ReceiptDoc doc = buildSaleReceiptDoc(*detail, settings.valueOr(std::nullopt), printCount_);
  printing_ = true;
  print_->setEnabled(false);
  print_->setContent(t().ui.printing);
  // The pointer turns null when the overlay is destroyed, which lets the callback test it before
  // touching members.
  QPointer<SaleCompleteOverlay> self(this);
  // printSaleCopy counts the copy whatever the printer answered (not when nothing was sent),
  // also when Done closes the overlay first; only what is shown needs the overlay.
  QCoro::connect(printSaleCopy(std::move(doc), sale_.saleId), this, [self](SaleCopyOutcome outcome) {
    if (!self) return;
    self->printing_ = false;
    self->print_->setEnabled(true);
    self->print_->setContent(t().common.print);
    // The snack bar's action may be clicked long after this callback has ended, so it carries its
    // own guarded pointer and tests it again.
    QPointer<SaleCompleteOverlay> overlay = self;
    showPrintOutcome(outcome.print, [overlay] {
      if (overlay) ModalOverlay::closeWith(overlay, routes::printer());
    });
    // Counting can fail apart from printing, so one copy may report both a print outcome and this
    // error.
    if (!outcome.countFailure.isEmpty()) showError(outcome.countFailure);
  });
}

SaleCompleteOverlay* showSaleCompleteOverlay(state::ProviderContainer& container, const CompletedSale& sale,
                                             std::function<void(std::optional<QString>)> closed) {
  auto* content = new SaleCompleteOverlay(container, sale);
  ModalOverlay::Options o;
  o.centered = false;
  // A click beside the page does not close it, so the cashier leaves by a deliberate step.
  o.dismissOnScrim = false;
  auto* overlay = ModalOverlay::show(content, o);
  // When nothing was shown, the content is deleted here and the callback still gets its answer, so
  // a caller waiting for the close is not left hanging.
  if (!overlay) {
    delete content;
    if (closed) closed(std::nullopt);
    return nullptr;
  }
  // An invalid or empty result means the overlay closed without a route and is passed on as none.
  overlay->onClosed([closed](const QVariant& result) {
    if (!closed) return;
    if (result.isValid() && !result.toString().isEmpty())
      closed(result.toString());
    else
      closed(std::nullopt);
  });
  content->setFocus();
  return content;
}

}  // namespace zanvo::features
