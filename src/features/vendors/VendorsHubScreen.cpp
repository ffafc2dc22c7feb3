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

}  // namespace zanvo::features
