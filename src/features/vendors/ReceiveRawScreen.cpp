#include "features/vendors/ReceiveRawScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/format/Format.h"
#include "core/vendors/RawReceiving.h"
#include "core/vendors/ReceivingEntry.h"
#include "core/vendors/ReceivingRefusal.h"
#include "data/repositories/CatalogueRepository.h"
#include "data/repositories/VendorsRepository.h"
#include "features/vendors/VendorPage.h"
#include "i18n/Strings.h"
#include "ui/models/RowDelegate.h"
#include "ui/router/Router.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ModalOverlay.h"
#include "ui/widgets/Overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

ReceiveRawScreen::ReceiveRawScreen(ScreenContext ctx, QWidget* parent) : QWidget(parent), ctx_(std::move(ctx)) {
  const QVariantMap extra = ctx_.router ? ctx_.router->payload() : QVariantMap();
  vendorId_ = extra.value(QStringLiteral("vendorId")).toString();
  vendorName_ = extra.value(QStringLiteral("vendorName")).toString();
  PageParts parts = buildPage(this, t().rawItems.receiveStock, "receiveRawScreen", [this] {
    if (ctx_.router) ctx_.router->go(QStringLiteral("/vendors"));
  });
  auto* col = new QVBoxLayout;
  col->setContentsMargins(space::lg, space::md, space::lg, space::md);
  col->setSpacing(space::sm);
  parts.body->addLayout(col, 1);
  vendorLabel_ = makeLabel(QString(), TextRole::titleMedium, this);
  vendorLabel_->setObjectName("receiveRawVendor");
  col->addWidget(vendorLabel_);
  vendors_ = new QListWidget(this);
  vendors_->setObjectName("receiveRawVendors");
  connect(vendors_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    chooseVendor(item->data(Qt::UserRole).toString(), item->text());
  });
  col->addWidget(vendors_, 1);

  body_ = new QWidget(this);
  auto* bl = new QHBoxLayout(body_);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(space::lg);
  items_ = new QListWidget(body_);
  items_->setObjectName("receiveRawItems");
  items_->setFrameShape(QFrame::NoFrame);
  items_->setMouseTracking(true);
  connect(items_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ask(items_->row(item)); });
  items_->setItemDelegate(new RowDelegate(
      [this](const QModelIndex& i) {
        RowView v;
        const int row = i.row();
        if (row < int(raw_.size())) {
          v.icon = "kitchen";
          v.title = raw_[size_t(row)].name;
          v.subtitle = rawQuantityText(raw_[size_t(row)].currentStock) + ' ' + raw_[size_t(row)].unit;
          v.trailing = t().vendors.raw;
        } else if (row - int(raw_.size()) < int(sizes_.size())) {
          v.icon = "inventory_2";
          v.title = sizes_[size_t(row) - raw_.size()].first;
          v.subtitle = QString::number(sizes_[size_t(row) - raw_.size()].second.stockQuantity) + QStringLiteral(" in stock");
          v.trailing = t().vendors.product;
        } else {
          v.title = i.data().toString();
        }
        v.endIcon = "add_circle";
        return v;
      },
      RowStyle{.card = true}, items_));
  bl->addWidget(items_, 3);
  auto* side = new QVBoxLayout;
  lines_ = new QListWidget(body_);
  lines_->setObjectName("receiveRawLines");
  lines_->setFrameShape(QFrame::NoFrame);
  lines_->setItemDelegate(new RowDelegate(
      [this](const QModelIndex& i) {
        RowView v;
        const int row = i.row();
        if (row < int(rawLines_.size())) {
          const auto& l = rawLines_[size_t(row)];
          v.title = l.rawItem.name;
          v.subtitle = rawQuantityText(l.quantity) + ' ' + l.rawItem.unit + QStringLiteral(" × ") + formatPkr(l.unitCost);
          v.amount = formatPkr(l.amount());
        } else if (row - int(rawLines_.size()) < int(sizeLines_.size())) {
          const auto& l = sizeLines_[size_t(row) - rawLines_.size()];
          v.title = l.label;
          v.subtitle = QString::number(l.quantity) + QStringLiteral(" × ") + formatPkr(l.unitCost);
          v.amount = formatPkr(l.amount());
        }
        v.amountTone = Tone::warning;
        return v;
      },
      RowStyle{.card = false}, lines_));
  side->addWidget(lines_, 1);
  total_ = makeLabel(QString(), TextRole::headlineMedium, body_);
  total_->setObjectName("receiveRawTotal");
  setTextWeight(total_, 700);
  side->addWidget(total_);
  auto* seg = new QHBoxLayout;
  paidBtn_ = new QPushButton(t().rawItems.paid, body_);
  unpaid_ = new QPushButton(t().rawItems.unpaidUdhari, body_);
  unpaid_->setObjectName("receiveRawUnpaid");
  for (auto* b : {paidBtn_, unpaid_}) {
    setVariant(b, "chip");
    b->setMinimumHeight(40);
    seg->addWidget(b, 1);
  }
  auto setPaid = [this](bool paid) {
    paid_ = paid;
    paidBtn_->setProperty("selected", paid);
    unpaid_->setProperty("selected", !paid);
    repolish(paidBtn_);
    repolish(unpaid_);
  };
  connect(paidBtn_, &QPushButton::clicked, this, [setPaid] { setPaid(true); });
  connect(unpaid_, &QPushButton::clicked, this, [setPaid] { setPaid(false); });
  setPaid(true);
  side->addLayout(seg);
  error_ = makeLabel(QString(), TextRole::bodySmall, body_);
  error_->setWordWrap(true);
  setTextColor(error_, ColorRole::error);
  error_->hide();
  side->addWidget(error_);
  complete_ = new QPushButton(t().rawItems.completeReceiving, body_);
  complete_->setObjectName("receiveRawComplete");
  setVariant(complete_, "filled");
  complete_->setMinimumHeight(48);
  connect(complete_, &QPushButton::clicked, this, [this] { complete(); });
  side->addWidget(complete_);
  bl->addLayout(side, 2);
  col->addWidget(body_, 1);

  state::ProviderContainer& c = *ctx_.container;
  subs_.push_back(c.listen(recentVendorsProvider, [this] { refreshItems(); }));
  subs_.push_back(c.listen(variantsByProductProvider, [this] { refreshItems(); }));
  chooseVendor(vendorId_, vendorName_);
}

ReceiveRawScreen::~ReceiveRawScreen() = default;

void ReceiveRawScreen::chooseVendor(const QString& id, const QString& name) {
  vendorId_ = id;
  vendorName_ = name;
  state::ProviderContainer& c = *ctx_.container;
  subs_.resize(2);
  if (!id.isEmpty()) {
    subs_.push_back(c.listen(vendorLinkedRawItemsProvider(id), [this] { refreshItems(); }));
    subs_.push_back(c.listen(vendorLinkedProductsProvider(id), [this] { refreshItems(); }));
  }
  refreshItems();
  refreshLines();
}

void ReceiveRawScreen::refreshItems() {
  state::ProviderContainer& c = *ctx_.container;
  const bool chosen = !vendorId_.isEmpty();
  vendors_->setVisible(!chosen);
  body_->setVisible(chosen);
  vendorLabel_->setText(chosen ? t().rawItems.vendor + QStringLiteral(": ") + vendorName_ : t().rawItems.selectVendor);
  if (!chosen) {
    vendors_->clear();
    for (const auto& v : c.read(recentVendorsProvider).valueOr({})) {
      auto* item = new QListWidgetItem(v.name, vendors_);
      item->setData(Qt::UserRole, v.id);
    }
    return;
  }
  raw_ = c.read(vendorLinkedRawItemsProvider(vendorId_)).valueOr({});
  sizes_.clear();
  const auto& byProduct = c.read(variantsByProductProvider).byProduct;
  for (const auto& p : c.read(vendorLinkedProductsProvider(vendorId_)).valueOr({}))
    for (const auto& s : byProduct.value(p.id)) sizes_.push_back({p.name + QStringLiteral(" (") + s.sizeLabel + ')', s});
  items_->clear();
  for (const auto& r : raw_) new QListWidgetItem(r.name + QStringLiteral(" · ") + r.unit, items_);
  for (const auto& [label, s] : sizes_) new QListWidgetItem(label, items_);
  if (items_->count() == 0) {
    auto* none = new QListWidgetItem(t().rawItems.tapItemsToAdd, items_);
    none->setFlags(Qt::NoItemFlags);
  }
}

void ReceiveRawScreen::refreshLines() {
  lines_->clear();
  for (const auto& l : rawLines_)
    new QListWidgetItem(l.rawItem.name, lines_);
  for (const auto& l : sizeLines_)
    new QListWidgetItem(l.label, lines_);
  total_->setText(formatPkr(restaurantReceivingTotal(sizeLines_, rawLines_)));
  complete_->setEnabled(!saving_ && !(rawLines_.empty() && sizeLines_.empty()));
}

void ReceiveRawScreen::answer(int row, const QString& qtyText, const QString& costText) {
  const double q = parseTypedDecimal(qtyText).value_or(0);
  const double cost = parseTypedDecimal(costText).value_or(0);
  if (row < int(raw_.size())) {
    const RawItem item = raw_[size_t(row)];
    std::erase_if(rawLines_, [&](const RawReceiveLine& l) { return l.rawItem.id == item.id; });
    if (auto qty = rawLineQuantity(q, cost)) rawLines_.push_back(RawReceiveLine{item, *qty, cost});
  } else if (row - int(raw_.size()) < int(sizes_.size())) {
    const auto& [label, size] = sizes_[size_t(row - int(raw_.size()))];
    const QString id = size.id;
    std::erase_if(sizeLines_, [&](const ProductReceiveLine& l) { return l.variant.id == id; });
    if (auto pieces = sizeLinePieces(q, cost)) sizeLines_.push_back(ProductReceiveLine{size, label, *pieces, cost});
  }
  refreshLines();
}

void ReceiveRawScreen::ask(int row) {
  if (row < 0 || row >= int(raw_.size() + sizes_.size())) return;
  const bool raw = row < int(raw_.size());
  auto* box = new QWidget;
  box->setObjectName("qtyCostDialog");
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(space::xxl, space::xl, space::xxl, space::xl);
  l->setSpacing(space::md);
  l->addWidget(makeLabel(raw ? raw_[size_t(row)].name : sizes_[size_t(row) - raw_.size()].first, TextRole::titleLarge, box));
  auto* qty = makeNumberField(true, box);
  qty->setPlaceholderText(t().rawItems.qty);
  auto* cost = makeNumberField(true, box);
  cost->setPlaceholderText(t().rawItems.cost);
  if (raw && raw_[size_t(row)].unitCost > 0) cost->setText(rawQuantityText(raw_[size_t(row)].unitCost));
  for (auto* f : {qty, cost}) {
    f->setMinimumHeight(44);
    l->addWidget(f);
  }
  auto* add = new QPushButton(t().rawItems.add, box);
  setVariant(add, "filled");
  l->addWidget(add);
  ModalOverlay::show(box, ModalOverlay::Options{}, ctx_.host ? ctx_.host->window() : window());
  qty->setFocus();
  auto done = [this, box, row, qty, cost] {
    const QString q = qty->text(), c = cost->text();
    ModalOverlay::closeWith(box);
    answer(row, q, c);
  };
  connect(add, &QPushButton::clicked, box, done);
  connect(qty, &QLineEdit::returnPressed, box, done);
  connect(cost, &QLineEdit::returnPressed, box, done);
}

void ReceiveRawScreen::complete() {
  if (saving_) return;
  saving_ = true;
  error_->hide();
  try {
    const qint64 number =
        ctx_.container->read(restaurantReceiveServiceProvider).complete(paid_, sizeLines_, rawLines_, vendorId_);
    showSaved(t().rawItems.receivedSlip({.number = QString::number(number)}));
    rawLines_.clear();
    sizeLines_.clear();
  } catch (const std::exception&) {
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.receive_raw_screen"));
    error_->setText(describeReceivingFailure(std::current_exception()).message);
    error_->show();
  }
  saving_ = false;
  refreshLines();
}

}  // namespace zanvo::features
