/*
 * Shows one stock receipt as a paper slip that can be shared, printed or paid against. The receipt
 * header, its items and the shop settings come from three providers; a change in one of them runs
 * refresh(), which copies the header and items into header_ and items_ and redraws the page.
 * Sharing, printing and paying work from those copies and do nothing until a header has loaded.
 * The payment code changes no member itself: a new due amount reaches the slip when the header
 * provider reports it.
 */
#include "features/vendors/ReceivingSlipScreen.h"

#include "core/format/Format.h"
#include "core/navigation/Location.h"
#include "core/navigation/Routes.h"
#include "core/vendors/ReceivingEntry.h"
#include "core/vendors/VendorPaymentRules.h"
#include "data/printing/PrintDispatch.h"
#include "data/printing/PrinterPreferences.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Session.h"
#include "data/vendors/ReceivingSlipQueries.h"
#include "data/vendors/VendorPayableQueries.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/PaperPage.h"
#include "ui/widgets/PrintFeedback.h"
#include "ui/widgets/ReceiptPaperView.h"
#include "ui/widgets/ScreenBar.h"
#include "ui/widgets/ShareReceiptDialog.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

// receiptId_ is read from ctx_, not from ctx, which has been moved from by then. This relies on
// ctx_ being declared before receiptId_ in the class, since members are initialised in declaration
// order.
ReceivingSlipScreen::ReceivingSlipScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), receiptId_(ctx_.match.param(QStringLiteral("receiptId"))) {
  PageParts parts = buildPage(this, t().vendors.receivingSlip, "receivingSlipScreen", [this] { leave(); });
  shareAction_ = headerAction("share", t().vendors.share, "slipShareAction", this, [this] { share(); });
  printAction_ = headerAction("print", t().vendors.print, "slipPrintAction", this, [this] { print(); });
  parts.actions->addWidget(shareAction_);
  parts.actions->addWidget(printAction_);

  // Page 0 is the waiting page and page 1 the paper. refresh() switches by these numbers, so the
  // order of the two calls below matters.
  stack_ = new QStackedWidget(this);
  stack_->addWidget(waitingPage(stack_));
  paper_ = addPaperPage(stack_, "slipScroll");
  paper_->setObjectName("slipPaper");
  parts.body->addWidget(stack_, 1);

  panel_ = new QFrame(this);
  panel_->setObjectName("slipPanel");
  setSurface(panel_, Surface::raised);
  panel_->setProperty(kSnackClearanceProperty, true);  // "Payment recorded" lands above Done
  auto* pv = new QVBoxLayout(panel_);
  pv->setContentsMargins(space::lg, space::md, space::lg, space::md);
  pv->setSpacing(space::sm);
  pv->addLayout(sharePrintRow({t().vendors.share, "slipShare", [this] { share(); }},
                              {t().vendors.print, "slipPrint", [this] { print(); }}, panel_));
  pay_ = new IconTextButton("payments", ColorRole::onPrimary, panel_);
  pay_->setObjectName("slipRecordPayment");
  setVariant(pay_, "filled");
  connect(pay_, &QPushButton::clicked, this, [this] { recordPayment(); });
  pv->addWidget(pay_);
  auto* done = new IconTextButton("done", ColorRole::primary, panel_);
  done->setObjectName("slipDone");
  done->setContent(t().vendors.done);
  setVariant(done, "outlined");
  connect(done, &QPushButton::clicked, this, [this] { leave(); });
  pv->addWidget(done);
  parts.body->addWidget(panel_);

  state::ProviderContainer& c = *ctx_.container;
  // refresh() touches the stack, the header actions, the panel, the paper and the pay button, so
  // listening and the first call come after all of them exist.
  subs_.push_back(c.listen(receivingSlipHeaderProvider(receiptId_), [this] { refresh(); }));
  subs_.push_back(c.listen(receivingSlipItemsProvider(receiptId_), [this] { refresh(); }));
  subs_.push_back(c.listen(shopSettingsProvider, [this] { refresh(); }));
  refresh();
}

ReceivingSlipScreen::~ReceivingSlipScreen() = default;

// Gives nothing both while the settings have no value and when they loaded without a record. The
// slip is still drawn then, with the shop part passed as empty.
std::optional<SlipShop> ReceivingSlipScreen::shop() const {
  const auto& s = ctx_.container->read(shopSettingsProvider);
  if (!s.hasValue() || !s.value()) return std::nullopt;
  return SlipShop{s.value()->businessName, s.value()->addressLine, s.value()->phone};
}

// Rebuilds the page from the providers' present values. A header that has no value clears header_,
// which brings back the waiting page and hides the actions and panel. Items without a value count
// as an empty list, so the slip can appear before its items and is redrawn when they arrive.
void ReceivingSlipScreen::refresh() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& h = c.read(receivingSlipHeaderProvider(receiptId_));
  header_ = h.hasValue() ? h.value() : std::nullopt;
  items_ = c.read(receivingSlipItemsProvider(receiptId_)).valueOr({});
  const bool known = header_.has_value();
  stack_->setCurrentIndex(known ? 1 : 0);
  shareAction_->setVisible(known);
  printAction_->setVisible(known);
  panel_->setVisible(known);
  if (!known) return;
  // The paper setting is loaded anew on each refresh, before the document is set.
  paper_->setPaper(loadWinPaper());
  paper_->setDocument(slipDoc(shop(), *header_, items_));
  const double due = slipDue(*header_);
  // A payment needs a vendor to be booked to, so a receipt without one shows no pay button even
  // when money is due. recordPayment() checks for the vendor again.
  pay_->setVisible(owesSomething(due) && header_->vendorId.has_value());
  // The member is typed as QPushButton, but the constructor creates an IconTextButton, which this
  // cast depends on.
  static_cast<IconTextButton*>(pay_)->setContent(t().vendors.recordPaymentDue({.amount = formatPkr(due)}));
}

// Serves both the page's back action and Done. Without a loaded header, or for a receipt with no
// vendor, it goes to the vendor list.
void ReceivingSlipScreen::leave() {
  if (!ctx_.router) return;
  if (header_ && header_->vendorId)
    ctx_.router->go(routes::vendorDetail(*header_->vendorId));
  else
    ctx_.router->go(routes::vendors());
}

QString ReceivingSlipScreen::shareText() const {
  if (!header_) return QString();
  return slipShareText(shop(), *header_, items_);
}

void ReceivingSlipScreen::share() {
  if (!header_) return;
  // Receipt number 12 gives "receiving-12.txt"; a receipt without a number gives "receiving.txt".
  const QString name = header_->receiptNumber ? QStringLiteral("receiving-%1.txt").arg(*header_->receiptNumber)
                                              : QStringLiteral("receiving.txt");
  ShareReceiptDialog::open(shareText(), name, ctx_.host ? ctx_.host->window() : window());
}

void ReceivingSlipScreen::print() {
  if (!header_) return;
  Router* router = ctx_.router;
  // Printing finishes later, so nothing here may assume the page still exists. With this as
  // context the callback is dropped if the screen is destroyed first, and the QPointer turns null
  // if the router goes away.
  QCoro::connect(printReceipt(slipDoc(shop(), *header_, items_)), this,
                 [router = QPointer<Router>(router)](PrintOutcome outcome) { showPrintOutcome(outcome, router); });
}

// Checks header, vendor, shop and session first, so the dialog opens only when a payment could be
// booked. The ids and the due amount are then copied, as they stand at this moment, for use when
// the user answers.
void ReceivingSlipScreen::recordPayment(std::optional<QString> amountText) {
  if (!header_ || !header_->vendorId) return;
  state::ProviderContainer& c = *ctx_.container;
  const auto& shopId = c.read(currentShopIdProvider);
  const auto& session = c.read(currentSessionProvider);
  if (!shopId.hasValue() || !shopId.value() || !session) return;
  const QString shop = *shopId.value();
  const QString user = session->user.id;
  const QString vendor = *header_->vendorId;
  const QString receipt = receiptId_;
  const double due = slipDue(*header_);
  // Captures copies and not the screen, so it does not depend on header_ staying as it was while
  // the dialog is open. Text that does not parse, or an amount of zero or less, records nothing.
  auto pay = [shop, user, vendor, receipt, due](const QString& text) {
    const auto amount = parseTypedDecimal(text);
    if (!amount || !(*amount > 0)) return;
    try {
      recordVendorReceiptPayment({*amount, receipt, shop, user, vendor});
    } catch (const std::exception& e) {
      showErrorFor(e);
      return;
    }
    // The record call gets the amount as typed, while the message names at most what was due on
    // opening: with 300 due and 500 typed it says 300.
    showSaved(t().vendors.paymentRecorded({.amount = formatPkr(std::min(*amount, due))}));
  };
  if (amountText) return pay(*amountText);

  auto* box = new QWidget;
  box->setObjectName("slipPaymentDialog");
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(space::xxl, space::xl, space::xxl, space::xl);
  l->setSpacing(space::md);
  auto* title = makeLabel(t().vendors.recordPayment, TextRole::titleLarge, box);
  l->addWidget(title);
  auto* dueLine = makeLabel(t().ui.due({.amount = formatPkr(due)}), TextRole::bodyMedium, box);
  setTextColor(dueLine, ColorRole::secondary);
  l->addWidget(dueLine);
  auto* field = makeNumberField(true, box);
  field->setObjectName("slipPaymentAmount");
  field->setPlaceholderText(t().ui.amount);
  field->setText(dueFieldText(due));
  field->setMinimumHeight(44);
  l->addWidget(field);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(t().vendors.cancel, box);
  setVariant(cancel, "text");
  auto* save = new QPushButton(t().vendors.save, box);
  save->setObjectName("slipPaymentSave");
  setVariant(save, "filled");
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  l->addLayout(buttons);
  ModalOverlay::Options o;
  ModalOverlay::show(box, o, ctx_.host ? ctx_.host->window() : window());
  field->setFocus();
  // The field starts with the due amount selected, so the first digit typed replaces it.
  field->selectAll();
  connect(cancel, &QPushButton::clicked, box, [box] { ModalOverlay::closeWith(box); });
  // Shared by Save and the Enter key. The text is read before closing because the field belongs to
  // the dialog.
  auto saveNow = [box, field, pay] {
    const QString text = field->text().trimmed();
    ModalOverlay::closeWith(box);
    pay(text);
  };
  connect(save, &QPushButton::clicked, box, saveNow);
  connect(field, &QLineEdit::returnPressed, box, saveNow);
}

}  // namespace zanvo::features
