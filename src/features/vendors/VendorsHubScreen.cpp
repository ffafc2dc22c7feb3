/*
 * Shows either the plain vendor list or two tabs, depending on the shop's type, and swaps them if
 * the type changes while the screen is open. build() makes the content, and selectTab() keeps the
 * page stack and the chips on the same index. pages_ doubles as the mark of the tabbed form: it is
 * null for the plain list.
 */
#include "features/vendors/VendorsHubScreen.h"

#include "core/crash/CrashReporting.h"
#include "core/errors/UserFacingError.h"
#include "core/format/Format.h"
#include "core/navigation/Routes.h"
#include "core/vendors/ReceivingEntry.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Session.h"
#include "data/vendors/RawItem.h"
#include "data/vendors/RawItemQueries.h"
#include "features/vendors/VendorPage.h"
#include "features/vendors/VendorsScreen.h"
#include "i18n/Strings.h"
#include "ui/models/LiveListView.h"
#include "ui/models/RowDelegate.h"
#include "ui/router/Router.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/InkHeight.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Tappable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace zanvo::features {

using namespace zanvo::ui;
using namespace zanvo::features::vendors;

// The starting tab is clamped, so 5 becomes 1 and -3 becomes 0; selectTab() would ignore such an
// index.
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
  // restaurant_ starts as false, so without built_ the first call for any other shop would look
  // unchanged and leave the screen empty. Later, a change between two other shop types rebuilds
  // nothing.
  if (built_ && restaurant == restaurant_) return;
  built_ = true;
  restaurant_ = restaurant;
  // The old content is deleted once control returns to the event loop. pages_ and chips_ point
  // into it, so they are cleared at once.
  if (content_) content_->deleteLater();
  pages_ = nullptr;
  chips_[0] = chips_[1] = nullptr;
  if (!restaurant) {
    content_ = new VendorsScreen(ctx_, false, this);
    lay_->addWidget(content_);
    return;
  }
  content_ = new QWidget(this);
  PageParts parts = buildPage(content_, t().vendors.title, "vendorsHub");
  parts.actions->addWidget(headerTextAction("history", t().vendors.history, "vendorsHistory", content_, [this] {
    if (ctx_.router) ctx_.router->push(routes::stockReceipts());
  }));
  // The two tabs are the program's segmented chips (the same look as the period filters),
  // kept at least as tall as Urdu ink, over the two pages.
  auto* tabRow = new QWidget(content_);
  tabRow->setObjectName("vendorsTabs");
  auto* tl = new QHBoxLayout(tabRow);
  tl->setContentsMargins(space::lg, space::md, space::lg, 0);
  tl->setSpacing(space::sm);
  pages_ = new QStackedWidget(content_);
  pages_->setObjectName("vendorsTabPages");
  // The order matters: page 0 goes with chip 0, the vendors, and page 1 with the raw items.
  pages_->addWidget(new VendorsScreen(ctx_, true, pages_));
  pages_->addWidget(new RawItemsList(ctx_, pages_));
  const QString labels[2] = {t().vendors.vendorsTab, t().vendors.rawItemsTab};
  const char* names[2] = {"vendorsTabVendors", "vendorsTabRawItems"};
  for (int i = 0; i < 2; ++i) {
    chips_[i] = new AppChip(
        labels[i], false, [this, i](bool) { selectTab(i); }, tabRow);
    chips_[i]->setObjectName(names[i]);
    keepInkHeight(chips_[i]);
    tl->addWidget(chips_[i]);
  }
  tl->addStretch(1);
  parts.body->addWidget(tabRow);
  parts.body->addWidget(pages_, 1);
  // Needs both pages and both chips in place. A rebuild comes back to the starting tab, not the
  // one last open.
  selectTab(initialTab_);
  lay_->addWidget(content_);
}

int VendorsHubScreen::currentTab() const { return pages_ ? pages_->currentIndex() : -1; }

void VendorsHubScreen::selectTab(int index) {
  if (!pages_ || index < 0 || index > 1) return;
  pages_->setCurrentIndex(index);
  // Both chips are set on each call, so tapping the current tab leaves it selected.
  for (int i = 0; i < 2; ++i) chips_[i]->setSelectedAnimated(i == index);
}

}  // namespace zanvo::features
