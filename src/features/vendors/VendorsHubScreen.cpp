#include "features/vendors/VendorsHubScreen.h"

#include "core/format/Format.h"
#include "data/models/RawItem.h"
#include "data/repositories/RawItemsRepository.h"
#include "data/settings/ShopSettings.h"
#include "features/vendors/VendorPage.h"
#include "features/vendors/VendorsScreen.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/router/Router.h"
#include "ui/theme/Theme.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

namespace {

QString stockText(double n) {
  if (n == std::floor(n) && std::abs(n) < 1e15) return QString::number(qint64(n));
  return QString::number(n, 'f', 2);
}

}  // namespace

VendorsHubScreen::VendorsHubScreen(ScreenContext ctx, int initialTab, QWidget* parent)
    : QWidget(parent), ctx_(std::move(ctx)), initialTab_(std::clamp(initialTab, 0, 1)) {
  setObjectName("vendorsHubScreen");
  lay_ = new QVBoxLayout(this);
  lay_->setContentsMargins(0, 0, 0, 0);
  sub_ = ctx_.container->listen(businessVerticalProvider, [this] { build(); });
  build();
}

VendorsHubScreen::~VendorsHubScreen() = default;

void VendorsHubScreen::build() {
  const bool restaurant = ctx_.container->read(businessVerticalProvider) == BusinessVertical::restaurant;
  if (built_ && restaurant == restaurant_) return;
  built_ = true;
  restaurant_ = restaurant;
  if (content_) content_->deleteLater();
  tabs_ = nullptr;
  if (!restaurant) {
    content_ = new VendorsScreen(ctx_, false, this);
    lay_->addWidget(content_);
    return;
  }
  content_ = new QWidget(this);
  PageParts parts = buildPage(content_, t().vendors.title, "vendorsHub");
  parts.actions->addWidget(headerTextAction("history", t().vendors.history, "vendorsHistory", content_, [this] {
    if (ctx_.router) ctx_.router->push(QStringLiteral("/stock/receipts"));
  }));
  tabs_ = new QTabWidget(content_);
  tabs_->setObjectName("vendorsTabs");
  tabs_->setDocumentMode(true);
  tabs_->addTab(new VendorsScreen(ctx_, true, tabs_), t().vendors.vendorsTab);
  tabs_->addTab(new RawItemsList(ctx_, tabs_), t().vendors.rawItemsTab);
  tabs_->setCurrentIndex(initialTab_);
  parts.body->addWidget(tabs_, 1);
  lay_->addWidget(content_);
}

RawItemsList::RawItemsList(ScreenContext& ctx, QWidget* parent) : QWidget(parent) {
  setObjectName("rawItemsScreen");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::lg, space::md, space::lg, 0);
  auto* model = new LiveListModel<RawItem>(*ctx.container, [](const RawItem& r) { return r.id; }, this);
  model->setText([](const RawItem& r) { return r.name; });
  model->setSource(rawItemsProvider);
  auto* delegate = new RowDelegate(
      [model](const QModelIndex& i) {
        const RawItem& r = model->at(i.row());
        RowView row;
        row.icon = "inventory_2";
        row.title = r.name;
        row.subtitle = stockText(r.currentStock) + QLatin1Char(' ') + r.unit;
        if (r.lowStockThreshold > 0 && r.currentStock <= r.lowStockThreshold)
          row.pills.push_back(Pill{t().rawItems.low, Tone::warning});
        row.amount = formatPkr(r.unitCost);
        row.amountNote = t().rawItems.rawPerUnit({.unit = r.unit});
        return row;
      },
      RowStyle{.card = false}, this);
  auto* list = new LiveListView(model, delegate, this);
  list->setObjectName("rawItemsList");
  list->setEmptyText(t().rawItems.noRawItemsYet);
  lay->addWidget(list, 1);
}

}  // namespace zanvo::features
