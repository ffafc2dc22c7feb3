#include "features/splash/SplashScreens.h"

#include "i18n/Strings.h"
#include "ui/sync/SyncFeed.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zanvo::features {

using namespace zanvo::ui;

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
  setObjectName("page");
  setAttribute(Qt::WA_StyledBackground);
  auto* lay = new QVBoxLayout(this);
  lay->addStretch(1);
  lay->addWidget(new IconLabel("storefront", ColorRole::primary, 72, this), 0, Qt::AlignHCenter);
  auto* bar = new QProgressBar(this);
  bar->setRange(0, 0);
  bar->setFixedWidth(120);
  bar->setTextVisible(false);
  lay->addSpacing(16);
  lay->addWidget(bar, 0, Qt::AlignHCenter);
  lay->addStretch(1);
}

FirstSyncScreen::FirstSyncScreen(QWidget* parent) : QWidget(parent) {
  setObjectName("page");
  setAttribute(Qt::WA_StyledBackground);
  auto* outer = new QVBoxLayout(this);
  outer->addStretch(1);
  auto* col = new QWidget(this);
  // Its width is fixed: with a maximum only, the column took the height of its hint and the
  // English note, wrapped at the width it then got, squeezed the spacing out (box over bar).
  col->setFixedWidth(360);
  auto* lay = new QVBoxLayout(col);
  lay->setSpacing(14);
  auto* box = new QFrame(col);
  box->setFixedSize(64, 64);
  setSurface(box, Surface::accent);
  setRadius(box, 16);
  auto* bl = new QVBoxLayout(box);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(new IconLabel("storefront", ColorRole::onPrimary, 34, box), 0, Qt::AlignCenter);
  lay->addWidget(box, 0, Qt::AlignHCenter);
  auto* bar = new QProgressBar(col);
  bar->setRange(0, 0);
  bar->setFixedWidth(180);
  bar->setTextVisible(false);
  lay->addWidget(bar, 0, Qt::AlignHCenter);
  title_ = makeLabel(t().auth.firstSyncConnecting, TextRole::titleLarge, col);
  title_->setAlignment(Qt::AlignCenter);
  lay->addWidget(title_);
  auto* small = makeLabel(t().auth.firstSyncOnlyOnce, TextRole::bodySmall, col);
  small->setAlignment(Qt::AlignCenter);
  small->setWordWrap(true);
  lay->addWidget(small);
  outer->addWidget(col, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  // Follows the program's sync feed, so the root view only decides whether it is shown.
  SyncFeed* feed = &SyncFeed::instance();
  setStatus(feed->status());
  connect(feed, &SyncFeed::statusChanged, this, [this, feed] { setStatus(feed->status()); });
}

void FirstSyncScreen::setStatus(const std::optional<SyncStatus>& status) {
  title_->setText(status && status->downloading ? t().auth.firstSyncDownloading : t().auth.firstSyncConnecting);
}

QString FirstSyncScreen::title() const { return title_->text(); }

}  // namespace zanvo::features
