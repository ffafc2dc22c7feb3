#include "features/dashboard/DashboardScreen.h"

#include "core/auth/Roles.h"
#include "core/dashboard/DashboardRules.h"
#include "core/navigation/Breakpoint.h"
#include "core/navigation/Routes.h"
#include "data/auth/Roles.h"
#include "data/dashboard/DashboardPeriod.h"
#include "data/dashboard/DashboardQueries.h"
#include "data/dashboard/TopSellerQueries.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/sync/SyncStatusProviders.h"
#include "features/dashboard/DashboardLists.h"
#include "features/dashboard/DashboardPanels.h"
#include "features/dashboard/PeriodFilter.h"
#include "i18n/Strings.h"
#include "ui/router/Router.h"
#include "ui/sync/SyncFeed.h"
#include "ui/sync/SyncWidgets.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/MissingCost.h"
#include "ui/widgets/Skeleton.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace zanvo::features::dashboard {

using namespace zanvo::ui;

namespace {

template <class T>
bool answered(const state::AsyncValue<T>& v) {
  return v.hasValue() || v.hasError();
}

// A stack that is as tall as the page it shows, not as its tallest page.
class FitStack : public QStackedWidget {
public:
  using QStackedWidget::QStackedWidget;
  QSize sizeHint() const override { return currentWidget() ? currentWidget()->sizeHint() : QSize(); }
  QSize minimumSizeHint() const override { return currentWidget() ? currentWidget()->minimumSizeHint() : QSize(); }
};

// The stack and its two pages are made in place: a widget built on its own and then moved
// into the styled page is styled twice.
template <class Ready, class Placeholder>
FitStack* stackOf(QWidget* parent, const char* name, Ready ready, Placeholder placeholder) {
  auto* s = new FitStack(parent);
  s->setObjectName(name);
  s->addWidget(ready(s));
  s->addWidget(placeholder(s));
  QObject::connect(s, &QStackedWidget::currentChanged, s, [s] { s->updateGeometry(); });
  return s;
}

QWidget* block(QWidget* parent, const char* name, QWidget*& content, const std::function<QWidget*(QWidget*)>& header,
               const std::function<QWidget*(QWidget*)>& makeContent) {
  auto* b = new QWidget(parent);
  b->setObjectName(name);
  auto* l = new QVBoxLayout(b);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(space::sm);
  l->addWidget(header(b));
  content = makeContent(b);
  l->addWidget(content, 1);
  return b;
}

}  // namespace

DashboardScreen::DashboardScreen(ScreenContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), container_(*ctx.container) {
  setObjectName("DashboardScreen");
  setAttribute(Qt::WA_StyledBackground);
  setSurface(this, Surface::page);
  DashNav nav;
  nav.open = [router = ctx.router](const QString& route) {
    if (router) router->push(route);
  };
  nav.go = [router = ctx.router](const QString& route) {
    if (router) router->go(route);
  };

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addWidget(buildAppBar());
  auto* line = new QFrame(this);
  line->setFixedHeight(1);
  setSurface(line, Surface::divider);
  lay->addWidget(line);
  lay->addWidget(buildColumn(nav), 1);
  // The floating button stands in a strip of its own below the scrolling cards: over them it hid
  // whatever a row shows at its end (a list's "Out" pill) until the page was scrolled.
  fabRoom_ = new QWidget(this);
  fabRoom_->setObjectName("dashFabRoom");
  lay->addWidget(fabRoom_);

  fab_ = new IconTextButton("add", ColorRole::onPrimary, this);
  fab_->setObjectName("dashNewSaleFab");
  fab_->setContent(t().nav.newSale);
  setVariant(fab_, "filled");
  fab_->setMinimumHeight(52);
  fab_->setCursor(Qt::PointingHandCursor);
  connect(fab_, &QPushButton::clicked, this, [go = nav.go] { go(routes::newSale()); });

  midnight_ = new QTimer(this);
  midnight_->setSingleShot(true);
  connect(midnight_, &QTimer::timeout, this, [this] { dayMayHaveChanged(); });
  scheduleMidnight();
  listenToSources();
}

// The pinned header: greeting and sync chip, and the search button.
QWidget* DashboardScreen::buildAppBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName("appBar");
  bar->setMinimumHeight(64);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(space::xxl, space::sm, space::xxl, space::sm);
  bl->setSpacing(space::sm);
  startSpacer_ = new QWidget(bar);
  startSpacer_->setFixedWidth(44);
  bl->addWidget(startSpacer_);
  bl->addWidget(buildTitleBox(bar), 1);
  auto* search = new QToolButton(bar);
  search->setObjectName("dashSearch");
  search->setIcon(materialIcon("search", ColorRole::primary, 22));
  search->setIconSize(QSize(22, 22));
  search->setFixedSize(40, 40);
  search->setToolTip(t().common.search.hint);
  search->setAccessibleName(t().common.search.hint);
  search->setCursor(Qt::PointingHandCursor);
  connect(search, &QToolButton::clicked, this,
          [this] { ScreenRegistry::instance().run(ui::action::globalSearch, ctx_); });
  bl->addWidget(search);
  endSpacer_ = new QWidget(bar);
  endSpacer_->setFixedWidth(44);
  bl->addWidget(endSpacer_);
  return bar;
}

QWidget* DashboardScreen::buildTitleBox(QWidget* bar) {
  titleBox_ = new QWidget(bar);
  titleBox_->setObjectName("dashTitle");
  auto* tl = new QVBoxLayout(titleBox_);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->setSpacing(space::xxs);
  greetingRow_ = new QWidget(titleBox_);
  auto* gl = new QHBoxLayout(greetingRow_);
  gl->setContentsMargins(0, 0, 0, 0);
  gl->setSpacing(space::xs);
  greeting_ = new ElidedLabel(QString(), greetingRow_);
  greeting_->setObjectName("dashGreeting");
  setTextRole(greeting_, TextRole::titleLarge);
  gl->addWidget(greeting_, 1);
  // The wave as an icon: the program's fonts have no colour emoji.
  gl->addWidget(new IconLabel("waving_hand", ColorRole::warning, 20, greetingRow_));
  gl->addStretch(1);
  tl->addWidget(greetingRow_);
  greetingSkeleton_ = new SkeletonBox(180, 22, 6, titleBox_);
  greetingSkeleton_->setObjectName("dashGreetingSkeleton");
  tl->addWidget(greetingSkeleton_);
  auto* chipRow = new QHBoxLayout;
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->addWidget(new SyncChip(SyncFeed::instance(), titleBox_));
  chipRow->addStretch(1);
  tl->addLayout(chipRow);
  return titleBox_;
}

// The scrolling column of cards. What shows the period's figures is built at once; the
// expenses card, the top sellers and the two lists follow on later turns of the event loop, so
// the home is on the glass before all of it is made and no turn holds the UI long.
QScrollArea* DashboardScreen::buildColumn(const DashNav& nav) {
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("dashScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // scrollable even when short
  // In its place before it is filled: moving a filled column into the viewport restyles it all.
  auto* body = new QWidget;
  body->setObjectName("dashBody");
  scroll_->setWidget(body);
  auto* outer = new QHBoxLayout(body);
  outer->setContentsMargins(space::page, space::lg, space::page, space::lg);
  columnBox_ = new QWidget(body);
  columnBox_->setMaximumWidth(1200);
  column_ = new QVBoxLayout(columnBox_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(space::lg);
  outer->addWidget(columnBox_, 1);

  hero_ = new NewSaleHeroCard(nav, columnBox_);
  column_->addWidget(hero_);
  period_ = new PeriodFilter(container_, columnBox_);
  column_->addWidget(period_);
  metrics_ = stackOf(
      columnBox_, "dashMetricsStack", [&](QWidget* p) { return new MetricsGrid(container_, nav, p); },
      [](QWidget* p) { return new MetricsGridSkeleton(p); });
  column_->addWidget(metrics_);
  noticeHolder_ = new QWidget(columnBox_);
  noticeHolder_->setObjectName("dashNoticeHolder");
  noticeLayout_ = new QVBoxLayout(noticeHolder_);
  noticeLayout_->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(noticeHolder_);
  column_->addStretch(1);

  laterSteps_.push_back([this, nav] {
    expenses_ = new ExpensesSummaryCard(container_, nav, columnBox_);
    column_->insertWidget(column_->count() - 1, expenses_);
    column_->insertWidget(column_->count() - 1, buildTopSellers(nav, columnBox_));
  });
  laterSteps_.push_back([this, nav] {
    buildSaleBlocks(nav, columnBox_);
    column_->insertLayout(column_->count() - 1, blocks_);
  });
  return scroll_;
}

// A timer, not a queued call: queued calls all run in one pass over the posted events, so the
// steps would hold the UI together as if they were one.
void DashboardScreen::nextTurn() {
  QTimer::singleShot(1, Qt::PreciseTimer, this, [this] { buildNextStep(); });
}

bool DashboardScreen::isBuilt() const { return laterSteps_.empty(); }

void DashboardScreen::buildNextStep() {
  if (laterSteps_.empty()) return;
  const auto step = std::move(laterSteps_.front());
  laterSteps_.erase(laterSteps_.begin());
  step();
  refresh();
  if (!laterSteps_.empty()) nextTurn();
}

QWidget* DashboardScreen::buildTopSellers(const DashNav& nav, QWidget* columnBox) {
  auto* topBlock = new QWidget(columnBox);
  auto* topl = new QVBoxLayout(topBlock);
  topl->setContentsMargins(0, 0, 0, 0);
  topl->setSpacing(space::sm);
  auto* topHeader = new SectionHeader(t().dashboard.topSellers, routes::stock(), nav, topBlock);
  topHeader->setObjectName("topSellersHeader");
  topl->addWidget(topHeader);
  topSellers_ = stackOf(
      topBlock, "dashTopSellersStack", [&](QWidget* p) { return new TopSellersStrip(container_, nav, p); },
      [](QWidget* p) { return new TopSellersStripSkeleton(p); });
  topl->addWidget(topSellers_);
  return topBlock;
}

// Recent sales and the running-out list: side by side on wide windows, stacked otherwise.
void DashboardScreen::buildSaleBlocks(const DashNav& nav, QWidget* columnBox) {
  auto header = [&nav](const QString& title, const QString& route, const char* name) {
    return [&nav, title, route, name](QWidget* p) -> QWidget* {
      auto* h = new SectionHeader(title, route, nav, p);
      h->setObjectName(name);
      return h;
    };
  };
  QWidget* recent = nullptr;
  QWidget* lowStock = nullptr;
  QWidget* recentBlock =
      block(columnBox, "dashRecentBlock", recent,
            header(t().dashboard.recentSales, routes::sales(), "recentSalesHeader"), [&](QWidget* p) -> QWidget* {
              return stackOf(
                  p, "dashRecentStack", [&](QWidget* q) { return new RecentSalesList(container_, nav, q); },
                  [](QWidget* q) { return new RecentSalesListSkeleton(q); });
            });
  QWidget* lowBlock =
      block(columnBox, "dashLowStockBlock", lowStock,
            header(t().dashboard.lowStockTitle, routes::stock(), "lowStockHeader"), [&](QWidget* p) -> QWidget* {
              return stackOf(
                  p, "dashLowStockStack", [&](QWidget* q) { return new LowStockPanel(container_, nav, q); },
                  [](QWidget* q) { return new RecentSalesListSkeleton(q); });
            });
  recent_ = static_cast<QStackedWidget*>(recent);
  lowStock_ = static_cast<QStackedWidget*>(lowStock);
  blocks_ = new QBoxLayout(QBoxLayout::TopToBottom);
  blocks_->setSpacing(space::lg);
  blocks_->addWidget(recentBlock, 1);
  blocks_->addWidget(lowBlock, 1);
}

void DashboardScreen::listenToSources() {
  auto redraw = [this] { refresh(); };
  subs_.push_back(container_.listen(currentUserRowProvider, redraw));
  subs_.push_back(container_.listen(todayMetricsProvider, redraw));
  subs_.push_back(container_.listen(topSellersProvider, redraw));
  subs_.push_back(container_.listen(recentSalesProvider, redraw));
  subs_.push_back(container_.listen(syncStatusProvider, redraw));
  subs_.push_back(container_.listen(currentUserRoleProvider, redraw));
  subs_.push_back(container_.listen(dashProfitProvider, redraw));
  // The metrics of every period stay for the run once read; so does the running-out list.
  subs_.push_back(container_.listen(lowStockItemsProvider, [] {}));
  refresh();
}

QString DashboardScreen::greeting() const {
  const auto& row = container_.read(currentUserRowProvider);
  std::optional<QString> full;
  if (row.hasValue() && row.value()) {
    const QVariant v = row.value()->value(QStringLiteral("full_name"));
    if (!v.isNull()) full = v.toString();
  }
  QString name = greetingName(full);
  if (name.isEmpty()) name = t().dashboard.friend_;
  QString text = t().dashboard.greeting({.name = name});
  text.remove(QString::fromUcs4(U"\U0001F44B"));
  return text.trimmed();
}

void DashboardScreen::refresh() {
  DashboardReadiness r;
  const auto& sync = container_.read(syncStatusProvider);
  if (sync.hasValue()) r.hasSynced = sync.value().hasSynced;
  r.userRowReady = answered(container_.read(currentUserRowProvider));
  r.todayMetricsReady = answered(container_.read(todayMetricsProvider));
  r.topSellersReady = answered(container_.read(topSellersProvider));
  r.recentSalesReady = answered(container_.read(recentSalesProvider));
  loading_ = isDashboardLoading(r);

  const AppRole role = container_.read(currentUserRoleProvider);
  const bool canSell = roleHasPermission(role, QStringLiteral("sales.create"));
  const bool canExpense = roleHasPermission(role, QStringLiteral("expenses.manage"));

  // As wide as its text (the wave follows it), cut with an ellipsis when the bar is narrower.
  greeting_->ensurePolished();
  greeting_->setFullText(greeting());
  greeting_->setMaximumWidth(greeting_->sizeHint().width());
  greetingRow_->setVisible(!loading_);
  greetingSkeleton_->setVisible(loading_);
  hero_->setVisible(!wide_ && canSell);
  period_->setVisible(!loading_);
  metrics_->setCurrentIndex(loading_ ? 1 : 0);
  for (QStackedWidget* later : {topSellers_, recent_, lowStock_})
    if (later) later->setCurrentIndex(loading_ ? 1 : 0);
  if (expenses_) expenses_->setVisible(!loading_ && canExpense);

  const ProfitSnapshot& profit = container_.read(dashProfitProvider);
  const double amount = !loading_ && showsMissingCostNotice(profit.uncosted) ? profit.uncosted : 0;
  if (amount != noticeAmount_) {
    noticeAmount_ = amount;
    clearLayout(noticeLayout_);
    if (amount > 0) {
      auto* notice = new MissingCostNotice(container_, amount, noticeHolder_);
      notice->setObjectName("dashMissingCost");
      noticeLayout_->addWidget(notice);
    }
    noticeHolder_->setVisible(amount > 0);
  }

  // Side by side follows the reading direction by itself: recent sales stand where a line starts.
  if (blocks_) blocks_->setDirection(wide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  fab_->setVisible(wide_ && canSell);
  fabRoom_->setVisible(wide_ && canSell);
  placeFloatingButton();
}

void DashboardScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int w = window()->width();
  const bool wide = nav::breakpointForWidth(w) == nav::Breakpoint::tabletLandscape;
  // The shell's menu button floats at the window's edge where a line starts on narrow windows.
  const bool narrow = nav::shellCenterTitle(nav::breakpointForWidth(w));
  startSpacer_->setVisible(narrow);
  endSpacer_->setVisible(false);
  if (wide != wide_) {
    wide_ = wide;
    refresh();
  }
  placeFloatingButton();
}

void DashboardScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  dayMayHaveChanged();
  // Should no paint come (a window kept hidden), the rest is made a little later all the same.
  if (!laterSteps_.empty() && !stepping_) {
    if (!unpaintedStart_) {
      unpaintedStart_ = new QTimer(this);
      unpaintedStart_->setSingleShot(true);
      connect(unpaintedStart_, &QTimer::timeout, this, [this] { startLaterSteps(); });
    }
    unpaintedStart_->start(250);
  }
}

// The rest of the page, a part a turn, once this much is on the glass. Started at the show, a
// step ran before the first paint (the window's repaint waits for its own timer), and the home
// waited for it.
void DashboardScreen::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  startLaterSteps();
}

void DashboardScreen::startLaterSteps() {
  if (laterSteps_.empty() || stepping_) return;
  stepping_ = true;
  // Nothing left for a timer to do once the home is at rest.
  if (unpaintedStart_) unpaintedStart_->stop();
  // A frame's time first: the painted home reaches the glass before the UI is held again.
  QTimer::singleShot(16, Qt::PreciseTimer, this, [this] { buildNextStep(); });
}

void DashboardScreen::placeFloatingButton() {
  const QSize s = fab_->sizeHint().expandedTo(QSize(0, 52));
  fabRoom_->setFixedHeight(s.height() + space::page + space::sm);
  const int x = layoutDirection() == Qt::RightToLeft ? space::page : width() - s.width() - space::page;
  fab_->setGeometry(x, height() - s.height() - space::page, s.width(), s.height());
  fab_->raise();
}

void DashboardScreen::scheduleMidnight() {
  midnight_->start(int(std::min<qint64>(msUntilNextLocalMidnight(clock().now()), 3600000)));
}

void DashboardScreen::dayMayHaveChanged() {
  container_.read(dashTodayProvider).refresh();
  scheduleMidnight();
}

}  // namespace zanvo::features::dashboard
