#include "features/vendors/VendorDetailScreen.h"

#include "core/format/Format.h"
#include "core/vendors/VendorPaymentRules.h"
#include "data/repositories/VendorPayablesRepository.h"
#include "data/repositories/VendorsRepository.h"
#include "data/settings/ShopSettings.h"
#include "features/vendors/ManageLinksSheet.h"
#include "features/vendors/VendorPage.h"
#include "ui/widgets/Overlay.h"
#include "i18n/Strings.h"
#include "ui/common/UiClock.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/router/Router.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/Tappable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

namespace {

RowView ledgerRow(const CreditLedgerEntry& e) {
  RowView row;
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(uiClock().nowMicros() / 1000);
  if (e.isDebit()) {
    row.icon = "shopping_cart";
    row.iconTone = Tone::warning;
    row.title = e.receiptNumber ? t().vendors.receivingNumber({.number = QString::number(*e.receiptNumber)})
                                : e.description.value_or(t().vendors.receiving);
    row.amount = QStringLiteral("+") + formatPkr(e.amount);
    row.amountTone = Tone::warning;
  } else {
    row.icon = "payments";
    row.iconTone = Tone::success;
    row.title = t().vendors.payment + QStringLiteral(" · ") + e.paymentMethod.value_or(QStringLiteral("payment"));
    row.amount = QString(QChar(0x2212)) + formatPkr(e.amount);
    row.amountTone = Tone::success;
  }
  row.subtitle = formatShortDateTime(e.occurredAt, now);
  return row;
}

}  // namespace

VendorDetailScreen::VendorDetailScreen(ScreenContext ctx, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), vendorId_(ctx_.match.param(QStringLiteral("vendorId"))) {
  PageParts parts = buildPage(this, QStringLiteral("Vendor"), "vendorDetailScreen", [this] {
    if (ctx_.router) ctx_.router->go(QStringLiteral("/vendors"));
  });
  title_ = parts.title;
  auto* column = new QVBoxLayout;
  column->setContentsMargins(space::lg, space::md, space::lg, space::md);
  column->setSpacing(space::md);
  parts.body->addLayout(column, 1);

  banner_ = new Tappable(this, 12);
  banner_->setObjectName("vendorReceiveBanner");
  setSurface(banner_, Surface::accent);
  auto* bl = new QHBoxLayout(banner_);
  bl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  bl->addWidget(new IconLabel("shopping_cart", ColorRole::onPrimary, 26, banner_));
  auto* bt = new QVBoxLayout;
  auto* bTitle = makeLabel(t().vendors.receiveStock, TextRole::titleMedium, banner_);
  setTextColor(bTitle, ColorRole::onPrimary);
  auto* bSub = makeLabel(t().vendors.rawAndPackaged, TextRole::bodySmall, banner_);
  setTextColor(bSub, ColorRole::onPrimary);
  bt->addWidget(bTitle);
  bt->addWidget(bSub);
  bl->addLayout(bt, 1);
  banner_->setOnTap([this] {
    if (!ctx_.router) return;
    const auto& v = ctx_.container->read(vendorByIdProvider(vendorId_));
    QVariantMap extra{{"vendorId", vendorId_}};
    extra.insert("vendorName", v.hasValue() && v.value() ? QVariant(v.value()->name) : QVariant());
    ctx_.router->push(QStringLiteral("/raw-items/receive"), extra);
  });
  column->addWidget(banner_);

  payable_ = new QFrame(this);
  payable_->setObjectName("vendorPayableCard");
  setSurface(payable_, Surface::banner, ColorRole::error);
  auto* pl = new QHBoxLayout(payable_);
  pl->setContentsMargins(space::lg, space::md, space::lg, space::md);
  pl->addWidget(new IconLabel("account_balance_wallet", ColorRole::error, 26, payable_));
  auto* owes = makeLabel(t().vendors.youOweThisVendor, TextRole::titleSmall, payable_);
  setTextColor(owes, ColorRole::error);
  pl->addWidget(owes, 1);
  owedLabel_ = makeLabel(QString(), TextRole::headlineMedium, payable_);
  owedLabel_->setObjectName("vendorOwed");
  setTextColor(owedLabel_, ColorRole::error);
  setTextWeight(owedLabel_, 700);
  pl->addWidget(owedLabel_);
  column->addWidget(payable_);
  pay_ = new IconTextButton("payments", ColorRole::onPrimary, this);
  pay_->setObjectName("vendorRecordPayment");
  static_cast<IconTextButton*>(pay_)->setContent(t().vendors.recordPayment);
  setVariant(pay_, "filled");
  connect(pay_, &QPushButton::clicked, this, [this] {
    if (ctx_.router) ctx_.router->push(vendorPath(vendorId_, QStringLiteral("/payment")));
  });
  column->addWidget(pay_);

  ledgerTitle_ = makeLabel(t().vendors.ledger, TextRole::titleSmall, this);
  setTextWeight(ledgerTitle_, 700);
  column->addWidget(ledgerTitle_);
  ledger_ = new LiveListModel<CreditLedgerEntry>(*ctx_.container, [](const CreditLedgerEntry& e) { return e.id; }, this);
  auto* delegate = new RowDelegate([this](const QModelIndex& i) { return ledgerRow(ledger_->at(i.row())); },
                                   RowStyle{.card = false}, this);
  ledgerList_ = new LiveListView(ledger_, delegate, this);
  ledgerList_->setObjectName("vendorLedger");
  column->addWidget(ledgerList_, 100);

  links_ = headerTextAction("link", t().vendors.manage, "vendorManageLinks", this, [this] {
    auto* sheet = new ManageLinksSheet(*ctx_.container, vendorId_);
    BottomSheet::show(sheet, SheetOptions{.maxWidth = 640, .maxHeightFraction = 0.8}, ctx_.host ? ctx_.host->window() : window());
  });
  auto* linksRow = new QHBoxLayout;
  auto* linksTitle = makeLabel(t().vendors.linkedProducts, TextRole::titleSmall, this);
  setTextWeight(linksTitle, 700);
  linksRow->addWidget(linksTitle, 1);
  linksRow->addWidget(links_);
  column->addLayout(linksRow);
  column->addStretch(1);  // takes the room while there is no ledger

  receive_ = new IconTextButton("add_shopping_cart", ColorRole::onPrimary, this);
  receive_->setObjectName("vendorAddReceiving");
  static_cast<IconTextButton*>(receive_)->setContent(t().vendors.addNewReceiving);
  setVariant(receive_, "filled");
  connect(receive_, &QPushButton::clicked, this, [this] {
    if (ctx_.router) ctx_.router->push(vendorPath(vendorId_, QStringLiteral("/receive")));
  });
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(receive_);
  column->addLayout(row);

  state::ProviderContainer& c = *ctx_.container;
  subs_.push_back(c.listen(vendorByIdProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(c.listen(vendorPayableProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(c.listen(vendorCreditAccountProvider(vendorId_), [this] { refresh(); }));
  subs_.push_back(c.listen(isRestaurantProvider, [this] { refresh(); }));
  refresh();
}

VendorDetailScreen::~VendorDetailScreen() = default;

void VendorDetailScreen::refresh() {
  state::ProviderContainer& c = *ctx_.container;
  const auto& v = c.read(vendorByIdProvider(vendorId_));
  title_->setText(v.hasValue() && v.value() ? v.value()->name : QStringLiteral("Vendor"));
  const bool restaurant = c.read(isRestaurantProvider);
  banner_->setVisible(restaurant);
  receive_->setVisible(!restaurant);
  links_->setVisible(!restaurant);
  const double owed = c.read(vendorPayableProvider(vendorId_)).valueOr(0.0);
  const bool owes = owesSomething(owed);
  payable_->setVisible(owes);
  pay_->setVisible(owes);
  owedLabel_->setText(formatPkr(owed));
  const auto& account = c.read(vendorCreditAccountProvider(vendorId_));
  const QString accountId = account.hasValue() && account.value() ? account.value()->id : QString();
  if (accountId != accountId_) {
    accountId_ = accountId;
    if (!accountId_.isEmpty()) ledger_->setSource(vendorLedgerProvider(accountId_));
    else ledger_->setRows({});
  }
  const bool hasLedger = !accountId_.isEmpty() && ledger_->rowCount() > 0;
  ledgerTitle_->setVisible(hasLedger);
  ledgerList_->setVisible(hasLedger);
}

}  // namespace zanvo::features
