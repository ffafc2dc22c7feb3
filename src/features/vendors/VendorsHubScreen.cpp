#include "features/vendors/VendorsHubScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/format/Format.h"
#include "core/vendors/ReceivingEntry.h"
#include "data/session/Session.h"
#include "ui/widgets/Overlay.h"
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
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
  auto* add = new QPushButton(t().rawItems.addRawItem, this);
  add->setObjectName("rawItemsAdd");
  setVariant(add, "filled");
  add->setMinimumHeight(44);
  state::ProviderContainer* container = ctx.container;
  QWidget* host = ctx.host;
  connect(add, &QPushButton::clicked, this, [this, container, host] {
    auto* sheet = new RawItemSheet(*container);
    BottomSheet::show(sheet, SheetOptions{.maxWidth = 560}, host ? host->window() : window());
  });
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, space::sm, 0, space::lg);
  row->addStretch(1);
  row->addWidget(add);
  lay->addLayout(row);
}

RawItemSheet::RawItemSheet(state::ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName("rawItemSheet");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(space::xxl, space::sm, space::xxl, space::xxl);
  lay->setSpacing(space::md);
  auto* title = makeLabel(t().rawItems.addRawItem, TextRole::titleLarge, this);
  setTextWeight(title, 700);
  lay->addWidget(title);
  auto field = [this, lay](QLineEdit* f, const QString& label) {
    f->setPlaceholderText(label);
    f->setAccessibleName(label);
    f->setMinimumHeight(44);
    lay->addWidget(f);
  };
  name_ = new QLineEdit(this);
  name_->setObjectName("rawItemName");
  field(name_, t().rawItems.name);
  unit_ = new QComboBox(this);
  unit_->setObjectName("rawItemUnit");
  unit_->setMinimumHeight(44);
  for (const char* u : {"kg", "g", "litre", "ml", "piece"}) unit_->addItem(QString::fromLatin1(u));
  lay->addWidget(unit_);
  low_ = makeNumberField(true, this);
  field(low_, t().rawItems.lowStockAlert);
  cost_ = makeNumberField(true, this);
  field(cost_, t().rawItems.cost);
  opening_ = makeNumberField(true, this);
  field(opening_, t().rawItems.openingStock);
  error_ = makeLabel(QString(), TextRole::bodySmall, this);
  error_->setObjectName("rawItemError");
  setTextColor(error_, ColorRole::error);
  error_->hide();
  lay->addWidget(error_);
  auto* save = new QPushButton(t().rawItems.save, this);
  save->setObjectName("rawItemSave");
  setVariant(save, "filled");
  save->setMinimumHeight(48);
  connect(save, &QPushButton::clicked, this, [this] { this->save(); });
  lay->addWidget(save);
}

bool RawItemSheet::save() {
  const QString name = name_->text().trimmed();
  auto fail = [this](const QString& m) {
    error_->setText(m);
    error_->show();
    if (auto* s = BottomSheet::of(this)) s->relayout();
    return false;
  };
  if (name.isEmpty()) return fail(t().vendors.nameRequired);
  const auto& shop = container_.read(currentShopIdProvider);
  if (!shop.hasValue() || !shop.value()) return fail(t().vendors.noActiveSession);
  // A typed value that is not a number is refused rather than read as 0.
  for (QLineEdit* f : {low_, cost_, opening_})
    if (!f->text().trimmed().isEmpty() && !parseTypedDecimal(f->text())) return fail(t().vendors.enterValidCost);
  RawItemOptions options;
  options.unitCost = parseTypedDecimal(cost_->text()).value_or(0);
  options.openingStock = parseTypedDecimal(opening_->text());
  try {
    saveRawItem(name, *shop.value(), unit_->currentText(), parseTypedDecimal(low_->text()).value_or(0), options);
  } catch (const std::exception&) {
    reportOperationFailure(std::current_exception(), QString(), QStringLiteral("ui.raw_items.save"));
    return fail(describeForUser(std::current_exception()).message);
  }
  BottomSheet::closeWith(this);
  showSaved();
  return true;
}

}  // namespace zanvo::features
