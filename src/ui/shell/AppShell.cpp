#include "ui/shell/AppShell.h"

#include "core/navigation/Breakpoint.h"
#include "core/navigation/Routes.h"
#include "data/auth/Roles.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "i18n/Strings.h"
#include "ui/common/CatalogueTexts.h"
#include "ui/common/Text.h"
#include "ui/common/UiClock.h"
#include "ui/router/Router.h"
#include "ui/shell/ShellPrefs.h"
#include "ui/sync/SyncWidgets.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ClearLayout.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconTile.h"
#include "ui/widgets/Overlay.h"
#include "ui/widgets/Tappable.h"
#include "ui/widgets/TextAlign.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zanvo::ui {

namespace {

// The page fading in over the page area's background. The page is drawn once, into a picture,
// and the picture is laid over it at the fade's opacity: an opacity effect on the live page drew
// every widget of the page again on each frame of the fade. The live page, covered meanwhile,
// shows through once the fade ends (what changed in it during the fade then shows at once).
class PageFade : public QWidget {
public:
  static constexpr int kMs = 180;

  PageFade(QWidget* page, QWidget* host) : QWidget(host) {
    setObjectName("pageFade");
    setAttribute(Qt::WA_OpaquePaintEvent);           // nothing under it is drawn meanwhile
    setAttribute(Qt::WA_TransparentForMouseEvents);  // a click goes to the page
    setGeometry(page->geometry());
    picture_ = page->grab();
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(kMs);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(anim_, &QVariantAnimation::finished, this, [this] {
      hide();
      deleteLater();
    });
    anim_->start();
    raise();
    show();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    // A frame shows the fade as it stands when the frame reaches the screen, a frame on: the
    // first frame already shows the page.
    const double t = std::min(1.0, anim_->currentValue().toDouble() + 16.0 / kMs);
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setOpacity(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
    p.drawPixmap(0, 0, picture_);
  }

private:
  QPixmap picture_;
  QVariantAnimation* anim_;
};
constexpr int kSidebarWidth = 220;
constexpr int kRailWidth = 60;
constexpr int kDrawerWidth = 288;

nav::NavVertical toNavVertical(BusinessVertical v) {
  switch (v) {
    case BusinessVertical::pharmacy: return nav::NavVertical::pharmacy;
    case BusinessVertical::restaurant: return nav::NavVertical::restaurant;
    case BusinessVertical::retail: break;
  }
  return nav::NavVertical::retail;
}

QFrame* divider(QWidget* parent, bool vertical = false) {
  auto* d = new QFrame(parent);
  setSurface(d, Surface::divider);
  if (vertical)
    d->setFixedWidth(1);
  else
    d->setFixedHeight(1);
  return d;
}

// One row: icon and label, tinted when current.
Tappable* navRow(const QString& icon, const QString& label, bool current, bool dense, bool indented,
                 std::function<void()> onTap, QWidget* parent) {
  auto* row = new Tappable(parent, 10);
  row->setObjectName("navRow");
  row->setProperty("navLabel", label);
  row->setOnTap(std::move(onTap));
  if (current) row->setFill(ColorRole::primary, 0.10);
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(indented ? 24 + 10 : 10, dense ? 7 : 9, 10, dense ? 7 : 9);
  lay->setSpacing(space::md);
  lay->addWidget(new IconLabel(icon, current ? ColorRole::primary : ColorRole::secondary, dense ? 18 : 20, row));
  // Ends in an ellipsis rather than widening the list past the room beside its scroll bar.
  auto* l = new ElidedLabel(label, row);
  setTextRole(l, dense ? TextRole::bodyMedium : TextRole::labelLarge);
  setTextWeight(l, current ? 700 : 500);
  // The row grows with the font: Nastaliq ink reaches past the font's line height.
  l->ensurePolished();
  const QFontMetrics fm(l->font());
  l->setMinimumHeight(std::max(fm.height(), fm.boundingRect(label).height()));
  lay->addWidget(l, 1);
  return row;
}
}  // namespace

AppShell::AppShell(state::ProviderContainer& container, Router& router, SyncFeed& feed, ShellActions actions,
                   QWidget* parent)
    : QWidget(parent), container_(container), router_(router), feed_(feed), actions_(std::move(actions)) {
  setObjectName("page");
  setAttribute(Qt::WA_StyledBackground);
  auto rebuildSoon = [this] { refreshSoon(); };
  subs_.push_back(container_.listen(sidebarCollapsedProvider, rebuildSoon));
  subs_.push_back(container_.listen(collapsedNavSectionsProvider, rebuildSoon));
  subs_.push_back(container_.listen(currentUserRoleProvider, rebuildSoon));
  subs_.push_back(container_.listen(currentUserRoleLoadedProvider, rebuildSoon));
  subs_.push_back(container_.listen(businessVerticalProvider, rebuildSoon));
  subs_.push_back(container_.listen(dealsVisibleProvider, rebuildSoon));
  subs_.push_back(container_.listen(currentUserRowProvider, rebuildSoon));
  subs_.push_back(container_.listen(shopSettingsProvider, rebuildSoon));

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  sidebar_ = new QWidget(this);
  sidebar_->setObjectName("sidebar");
  setSurface(sidebar_, Surface::raised);
  new QVBoxLayout(sidebar_);
  root->addWidget(sidebar_);
  sidebarDivider_ = divider(this, true);
  root->addWidget(sidebarDivider_);

  pageArea_ = new QWidget(this);
  auto* pa = new QVBoxLayout(pageArea_);
  pa->setContentsMargins(0, 0, 0, 0);
  pa->setSpacing(0);
  pa->addWidget(new OfflineBanner(feed_, pageArea_));
  pa->addWidget(new DroppedWritesBanner(feed_, pageArea_));
  pageHost_ = new QWidget(pageArea_);
  auto* ph = new QVBoxLayout(pageHost_);
  ph->setContentsMargins(0, 0, 0, 0);
  pa->addWidget(pageHost_, 1);
  root->addWidget(pageArea_, 1);

  hamburger_ = new QToolButton(this);
  hamburger_->setObjectName("moreButton");
  hamburger_->setProperty("variant", "circle");
  hamburger_->setIcon(materialIcon("menu", ColorRole::primary, 22));
  hamburger_->setIconSize(QSize(22, 22));
  hamburger_->setFixedSize(40, 40);
  hamburger_->setToolTip(t().nav.more);
  hamburger_->setCursor(Qt::PointingHandCursor);
  connect(hamburger_, &QToolButton::clicked, this, &AppShell::openDrawer);

  // Built at the width it will be shown at: at a widget's default width the menu would be made
  // for a narrow window first and made again on the first show.
  if (parent) resize(parent->size());
  rebuild();
}

AppShell::~AppShell() = default;

TextWarmUp AppShell::warmUpWork() {
  TextWarmUp work;
  work.texts = warmUpSampleTexts();
  // Every entry of every role and trade: the shop's own are not known before its first sync.
  QStringList labels;
  for (const nav::NavItem& item : nav::navRegistry()) {
    labels << tk(item.labelKey);
    if (!item.restaurantLabelKey.isEmpty()) labels << tk(item.restaurantLabelKey);
    work.icons << item.icon;
  }
  for (nav::NavSection s : nav::allNavSections()) {
    if (const QString key = nav::navSectionLabelKey(s); !key.isEmpty()) labels << tk(key).toUpper();
    if (const QString icon = nav::navSectionIcon(s); !icon.isEmpty()) work.icons << icon;
  }
  work.texts << labels.join(QLatin1Char(' '));
  work.icons << QStringList{"menu", "search", "add", "lock_outline", "keyboard_arrow_down", "keyboard_arrow_right",
                            "keyboard_arrow_left", "keyboard_double_arrow_left", "keyboard_double_arrow_right"};
  work.icons.removeDuplicates();
  work.iconSizes = {18, 20, 22};
  return work;
}

nav::NavContext AppShell::navContext() {
  nav::NavContext ctx;
  ctx.roleLoaded = container_.read(currentUserRoleLoadedProvider);
  ctx.role = container_.read(currentUserRoleProvider);
  ctx.vertical = toNavVertical(container_.read(businessVerticalProvider));
  ctx.dealsEnabled = container_.read(dealsVisibleProvider);
  ctx.hasPermission = roleHasPermission;
  return ctx;
}

bool AppShell::wideLayout() const { return nav::breakpointForWidth(width()) == nav::Breakpoint::tabletLandscape; }

void AppShell::go(const QString& path, bool fromDrawer) {
  if (fromDrawer) closeDrawer();
  router_.go(path);
}

// Made inside `host`: a tree built on its own and then moved into the styled window is styled
// all over again when it moves.
QWidget* AppShell::buildNav(bool inDrawer, QWidget* host) {
  const bool collapsed = container_.read(sidebarCollapsedProvider).state();
  const bool showCollapsedHeader = collapsed && !inDrawer;
  const nav::NavContext ctx = navContext();

  auto* panel = new QWidget(host);
  auto* lay = new QVBoxLayout(panel);
  lay->setContentsMargins(showCollapsedHeader ? 8 : 12, 12, showCollapsedHeader ? 8 : 12, 12);
  lay->setSpacing(8);

  buildNavHeader(panel, lay, collapsed, inDrawer);
  if (!showCollapsedHeader) buildIdentityBadge(panel, lay, ctx.roleLoaded, inDrawer);
  buildNewSaleButton(panel, lay, showCollapsedHeader, inDrawer);
  if (!inDrawer) buildSearchEntry(panel, lay, showCollapsedHeader);
  if (inDrawer) lay->addWidget(divider(panel));
  // The rail form follows the flag wherever the list stands.
  lay->addWidget(buildNavList(panel, ctx, collapsed, inDrawer), 1);
  lay->addWidget(divider(panel));
  buildLockEntry(panel, lay, showCollapsedHeader, inDrawer);
  return panel;
}

void AppShell::buildNavHeader(QWidget* panel, QVBoxLayout* lay, bool collapsed, bool inDrawer) {
  const bool showCollapsedHeader = collapsed && !inDrawer;
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* toggle = new QToolButton(panel);
  toggle->setObjectName("sidebarToggle");
  toggle->setIcon(
      materialIcon(collapsed ? "keyboard_double_arrow_right" : "keyboard_double_arrow_left", ColorRole::secondary, 20));
  toggle->setIconSize(QSize(20, 20));
  toggle->setToolTip(collapsed ? t().nav.expandSidebar : t().nav.collapseSidebar);
  toggle->setCursor(Qt::PointingHandCursor);
  connect(toggle, &QToolButton::clicked, this, [this] { container_.read(sidebarCollapsedProvider).toggle(); });
  if (showCollapsedHeader) {
    header->addStretch(1);
    header->addWidget(toggle);
    header->addStretch(1);
  } else {
    auto* logo = new QFrame(panel);
    logo->setFixedSize(32, 32);
    setSurface(logo, Surface::accent);
    setRadius(logo, 9);
    auto* ll = new QHBoxLayout(logo);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new IconLabel("storefront", ColorRole::onPrimary, 18, logo), 0, Qt::AlignCenter);
    header->addWidget(logo);
    auto* name = makeLabel("ZanvoPOS", TextRole::titleMedium, panel);
    setTextWeight(name, 700);
    alignReadingStart(name);  // beside its logo on an Urdu screen too
    header->addWidget(name, 1);
    if (!inDrawer)
      header->addWidget(toggle);
    else
      toggle->deleteLater();
  }
  lay->addLayout(header);
  lay->addSpacing(4);
}

void AppShell::buildIdentityBadge(QWidget* panel, QVBoxLayout* lay, bool roleLoaded, bool inDrawer) {
  const auto [first, second] = badgeTexts(roleLoaded);
  auto* badge = new Tappable(panel, 12);
  badge->setObjectName("identityBadge");
  setSurface(badge, Surface::field);
  setRadius(badge, 12);
  badge->setOnTap([this, inDrawer] { go(routes::profile(), inDrawer); });
  auto* bl = new QHBoxLayout(badge);
  bl->setContentsMargins(10, 8, 8, 8);
  bl->setSpacing(10);
  bl->addWidget(new IconTile("person", ColorRole::primary, {.side = 32, .icon = 18, .radius = 16}, badge));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  // A long name ends in an ellipsis (full name in the tooltip) rather than being cut.
  auto* l1 = new ElidedLabel(first, badge);
  l1->setObjectName("badgeName");
  alignReadingStart(l1);  // a Latin name beside its icon on an Urdu screen too
  setTextRole(l1, TextRole::titleSmall);
  // The role and shop line is elided to the width the layout actually gives it.
  auto* l2 = new ElidedLabel(second, badge);
  setTextRole(l2, TextRole::labelSmall);
  setTextWeight(l2, 400);
  l2->setToolTip(plainToolTip(second));
  l2->setObjectName("badgeRole");
  texts->addWidget(l1);
  texts->addWidget(l2);
  bl->addLayout(texts, 1);
  bl->addWidget(new IconLabel(layoutDirection() == Qt::RightToLeft ? "chevron_left" : "chevron_right", ColorRole::muted,
                              18, badge));
  lay->addWidget(badge);
}

void AppShell::buildNewSaleButton(QWidget* panel, QVBoxLayout* lay, bool showCollapsedHeader, bool inDrawer) {
  if (!roleHasPermission(container_.read(currentUserRoleProvider), "sales.create")) return;
  auto* btn = new QPushButton(panel);
  btn->setObjectName("newSaleButton");
  setVariant(btn, "filled");
  if (showCollapsedHeader) {
    btn->setIcon(materialIcon("add", ColorRole::onPrimary, 20));
    btn->setIconSize(QSize(20, 20));
    btn->setToolTip(t().nav.newSale);
    btn->setStyleSheet("padding: 0; min-height: 44px;");
  } else {
    btn->setText("+  " + t().nav.newSale);
    btn->setStyleSheet("min-height: 44px; font-size: 15px;");
  }
  connect(btn, &QPushButton::clicked, this, [this, inDrawer] { go(routes::newSale(), inDrawer); });
  lay->addWidget(btn);
}

void AppShell::buildSearchEntry(QWidget* panel, QVBoxLayout* lay, bool showCollapsedHeader) {
  auto* search = new Tappable(panel, 10);
  search->setObjectName("sidebarSearch");
  search->setOnTap([this] {
    if (actions_.search) actions_.search();
  });
  auto* sl = new QHBoxLayout(search);
  sl->setSpacing(8);
  sl->addWidget(new IconLabel("search", ColorRole::secondary, 18, search));
  if (showCollapsedHeader) {
    search->setToolTip(t().common.search.sidebar);
    sl->setContentsMargins(0, 8, 0, 8);
    sl->setAlignment(Qt::AlignCenter);
  } else {
    setSurface(search, Surface::field);
    sl->setContentsMargins(10, 8, 10, 8);
    auto* st = makeLabel(t().common.search.sidebar, TextRole::bodyMedium, search);
    setTextColor(st, ColorRole::muted);
    sl->addWidget(st, 1);
  }
  lay->addWidget(search);
}

QScrollArea* AppShell::buildNavList(QWidget* panel, const nav::NavContext& ctx, bool rail, bool inDrawer) {
  const auto collapsedSections = container_.read(collapsedNavSectionsProvider).state();
  const nav::NavItem* current = nav::currentNavItem(path_);

  auto* scroll = new QScrollArea(panel);
  scroll->setObjectName("navScroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  list->setObjectName("navList");
  scroll->setWidget(list);  // in its place before it is filled
  auto* ll = new QVBoxLayout(list);
  // The scroll bar stands beside the list, which fits the room left to it (its labels end in
  // an ellipsis first), so the chevrons stay in sight on either side.
  ll->setContentsMargins(0, 4, 0, 4);
  ll->setSpacing(2);
  for (const nav::NavGroup& g : nav::visibleNavSections(ctx)) {
    const bool collapsible = nav::navSectionIsCollapsible(g.section);
    if (rail) {
      if (collapsible)
        addRailGroup(list, ll, g, ctx, current, inDrawer);
      else
        addRailTiles(list, ll, g, ctx, current, inDrawer);
      continue;
    }
    const bool expanded = !collapsible || !collapsedSections.contains(g.section);
    if (collapsible) addSectionHeader(list, ll, g.section, expanded);
    if (!expanded) continue;
    for (auto* item : g.items) {
      const QString path = item->path;
      auto* row = navRow(
          item->icon, tk(item->labelKeyFor(ctx.vertical)), item == current, collapsible, false,
          [this, path, inDrawer] { go(path, inDrawer); }, list);
      row->setProperty("navPath", path);
      row->setProperty("navIcon", item->icon);
      row->setProperty("navCurrent", item == current);
      ll->addWidget(row);
    }
  }
  ll->addStretch(1);
  // Scrolling moves rows under a still pointer without Leave events: drop the tint of a row
  // the pointer is no longer over.
  connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, list, [list] {
    for (auto* row : list->findChildren<Tappable*>()) {
      if (row->hovered() && !row->rect().contains(row->mapFromGlobal(QCursor::pos()))) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
      }
    }
  });
  return scroll;
}

void AppShell::addRailGroup(QWidget* list, QVBoxLayout* ll, const nav::NavGroup& g, const nav::NavContext& ctx,
                            const nav::NavItem* current, bool inDrawer) {
  bool anyCurrent = false;
  for (auto* item : g.items) anyCurrent = anyCurrent || item == current;
  auto* b = new QToolButton(list);
  b->setObjectName("railGroup");
  b->setIcon(materialIcon(nav::navSectionIcon(g.section), anyCurrent ? ColorRole::primary : ColorRole::secondary, 22));
  b->setIconSize(QSize(22, 22));
  b->setToolTip(tk(nav::navSectionLabelKey(g.section)));
  b->setFixedHeight(40);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  b->setCursor(Qt::PointingHandCursor);
  if (anyCurrent) setSurface(b, Surface::tint, ColorRole::primary);
  connect(b, &QToolButton::clicked, this, [this, b, g, ctx, current, inDrawer] {
    QMenu menu(b);
    for (auto* item : g.items) {
      const bool cur = item == current;
      auto* a = menu.addAction(materialIcon(item->icon, ColorRole::primary, 20), tk(item->labelKeyFor(ctx.vertical)));
      QFont f = a->font();
      f.setBold(cur);
      a->setFont(f);
      const QString path = item->path;
      connect(a, &QAction::triggered, this, [this, path, inDrawer] { go(path, inDrawer); });
    }
    menu.exec(b->mapToGlobal(QPoint(0, b->height())));
  });
  ll->addWidget(b);
}

void AppShell::addRailTiles(QWidget* list, QVBoxLayout* ll, const nav::NavGroup& g, const nav::NavContext& ctx,
                            const nav::NavItem* current, bool inDrawer) {
  for (auto* item : g.items) {
    const bool cur = item == current;
    auto* b = new QToolButton(list);
    b->setObjectName("railTile");
    b->setProperty("navLabel", tk(item->labelKeyFor(ctx.vertical)));
    b->setIcon(materialIcon(item->icon, cur ? ColorRole::primary : ColorRole::secondary, 22));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tk(item->labelKeyFor(ctx.vertical)));
    b->setFixedHeight(40);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setCursor(Qt::PointingHandCursor);
    if (cur) setSurface(b, Surface::tint, ColorRole::primary);
    const QString path = item->path;
    connect(b, &QToolButton::clicked, this, [this, path, inDrawer] { go(path, inDrawer); });
    ll->addWidget(b);
  }
}

void AppShell::addSectionHeader(QWidget* list, QVBoxLayout* ll, nav::NavSection section, bool expanded) {
  ll->addSpacing(6);
  auto* head = new Tappable(list, 8);
  head->setObjectName("sectionHeader");
  head->setProperty("section", nav::navSectionName(section));
  head->setOnTap([this, section] { container_.read(collapsedNavSectionsProvider).toggle(section); });
  auto* hl = new QHBoxLayout(head);
  hl->setContentsMargins(10, 6, 8, 6);
  hl->setSpacing(10);
  hl->addWidget(new IconLabel(nav::navSectionIcon(section), ColorRole::secondary, 18, head));
  // Wraps rather than ending in an ellipsis: "SALES MANAGEMENT" is wider than the room beside
  // the icon and the chevron, and a heading cut short does not say what it opens.
  auto* hlabel = makeLabel(tk(nav::navSectionLabelKey(section)).toUpper(), TextRole::overline, head);
  hlabel->setObjectName("sectionLabel");
  hlabel->setWordWrap(true);
  hlabel->ensurePolished();
  const QFontMetrics hfm(hlabel->font());
  hlabel->setMinimumHeight(std::max(hfm.height(), hfm.boundingRect(hlabel->text()).height()));
  hl->addWidget(hlabel, 1);
  hl->addWidget(
      new IconLabel(expanded ? "keyboard_arrow_down"
                             : (layoutDirection() == Qt::RightToLeft ? "keyboard_arrow_left" : "keyboard_arrow_right"),
                    ColorRole::muted, 18, head));
  ll->addWidget(head);
}

void AppShell::buildLockEntry(QWidget* panel, QVBoxLayout* lay, bool showCollapsedHeader, bool inDrawer) {
  if (showCollapsedHeader) {
    auto* b = new QToolButton(panel);
    b->setObjectName("lockTile");
    b->setIcon(materialIcon("lock_outline", ColorRole::secondary, 22));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(t().ui.lock);
    b->setFixedHeight(40);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QToolButton::clicked, this, [this] {
      if (actions_.lock) actions_.lock();
    });
    lay->addWidget(b);
    return;
  }
  auto* lockRow = navRow(
      "lock_outline", t().ui.lock, false, false, false,
      [this, inDrawer] {
        if (inDrawer) closeDrawer();
        if (actions_.lock) actions_.lock();
      },
      panel);
  lockRow->setObjectName("lockTile");
  lay->addWidget(lockRow);
}

std::pair<QString, QString> AppShell::badgeTexts(bool roleLoaded) {
  QString first = roleLoaded ? t().ui.staff : QString(" ");
  const auto rowVal = container_.read(currentUserRowProvider);
  if (rowVal.hasValue() && rowVal.value()) {
    const QString full = rowVal.value()->value("full_name").toString().trimmed();
    if (!full.isEmpty()) first = full;
  }
  QString second = t().common.loading;
  if (roleLoaded) {
    const auto shop = container_.read(shopSettingsProvider);
    const QString shopPart = shop.hasValue() && shop.value() ? shop.value()->businessName : t().ui.shop;
    second = roleText(container_.read(currentUserRoleProvider)) + " \u00b7 " + shopPart;
  }
  return {first, second};
}

QString AppShell::navShape() {
  const nav::NavContext ctx = navContext();
  QStringList parts{
      QString::number(int(wideLayout())), QString::number(int(container_.read(sidebarCollapsedProvider).state())),
      QString::number(int(ctx.roleLoaded)), QString::number(int(ctx.role)), QString::number(int(ctx.vertical)),
      QString::number(int(ctx.dealsEnabled)), QString::number(int(layoutDirection())),
      // The expanded list marks the current entry in place (markCurrent); the
      // rail's menus are made with it.
      container_.read(sidebarCollapsedProvider).state() ? path_ : QString()};
  for (const auto section : container_.read(collapsedNavSectionsProvider).state())
    parts << QString::number(int(section));
  return parts.join('|');
}

void AppShell::refreshSoon() {
  // Several providers change together (a sync delivering the user's row and the shop): one
  // refresh on the next turn serves them all.
  if (refreshQueued_) return;
  refreshQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        refreshQueued_ = false;
        refresh();
      },
      Qt::QueuedConnection);
}

void AppShell::refresh() {
  if (navShape() != builtShape_) {
    rebuild();
    return;
  }
  markCurrent();
  const auto [first, second] = badgeTexts(navContext().roleLoaded);
  for (QWidget* scope : {sidebar_, static_cast<QWidget*>(drawerScrim_)}) {
    if (!scope) continue;
    if (auto* l1 = scope->findChild<ElidedLabel*>("badgeName"); l1 && l1->fullText() != first) l1->setFullText(first);
    if (auto* l2 = scope->findChild<ElidedLabel*>("badgeRole"); l2 && l2->fullText() != second) {
      l2->setFullText(second);
      l2->setToolTip(plainToolTip(second));
    }
  }
}

// A page change restyles the two rows concerned rather than making the whole list again.
void AppShell::markCurrent() {
  const nav::NavItem* current = nav::currentNavItem(path_);
  for (QWidget* scope : {sidebar_, static_cast<QWidget*>(drawerScrim_)}) {
    if (!scope) continue;
    for (auto* row : scope->findChildren<Tappable*>(QStringLiteral("navRow"))) {
      const QVariant path = row->property("navPath");
      if (!path.isValid()) continue;
      const bool cur = current && current->path == path.toString();
      if (row->property("navCurrent").toBool() == cur) continue;
      row->setProperty("navCurrent", cur);
      if (cur)
        row->setFill(ColorRole::primary, 0.10);
      else
        row->setFill(QColor());
      if (auto* icon = row->findChild<IconLabel*>())
        icon->setIcon(row->property("navIcon").toString(), cur ? ColorRole::primary : ColorRole::secondary);
      if (auto* label = row->findChild<ElidedLabel*>()) setTextWeight(label, cur ? 700 : 500);
    }
  }
}

void AppShell::rebuild() {
  const bool wide = wideLayout();
  lastWide_ = wide;
  builtShape_ = navShape();
  // Sidebar.
  auto* sl = sidebar_->layout();
  // The list is built afresh on every page change; it keeps where the user had scrolled it.
  if (auto* oldScroll = sidebar_->findChild<QScrollArea*>("navScroll"))
    sidebar_->setProperty("navScrollValue", oldScroll->verticalScrollBar()->value());
  clearLayout(sl);
  sl->setContentsMargins(0, 0, 0, 0);
  if (wide) {
    const bool collapsed = container_.read(sidebarCollapsedProvider).state();
    sidebar_->setFixedWidth(collapsed ? kRailWidth : kSidebarWidth);
    QWidget* nav = buildNav(false, sidebar_);
    sl->addWidget(nav);
    if (auto* scroll = nav->findChild<QScrollArea*>("navScroll")) {
      const int value = sidebar_->property("navScrollValue").toInt();
      // The range is known once the new list is laid out.
      QMetaObject::invokeMethod(
          scroll, [scroll, value] { scroll->verticalScrollBar()->setValue(value); }, Qt::QueuedConnection);
      scroll->verticalScrollBar()->setValue(value);
    }
  }
  sidebar_->setVisible(wide);
  sidebarDivider_->setVisible(wide);
  hamburger_->setVisible(!wide);
  if (drawerScrim_ && wide) closeDrawer();
  placeFloating();
}

void AppShell::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (wideLayout() != lastWide_) rebuild();
  placeFloating();
  if (drawerScrim_) {
    drawerScrim_->setGeometry(rect());
    if (auto* panel = drawerScrim_->findChild<QWidget*>("drawer")) {
      panel->setGeometry(drawerRect());
    }
  }
}

void AppShell::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The menu button stands where a line starts: it moves when the language's direction does.
  if (e->type() == QEvent::LayoutDirectionChange) placeFloating();
}

void AppShell::placeFloating() {
  // Placed before the window is first shown too: on an Urdu screen its place depends on the width.
  if (hamburger_->isHidden()) return;
  // 4 px from the edge where a line starts: the left, or the right on an Urdu screen.
  const int top = 8;
  const int x = layoutDirection() == Qt::RightToLeft ? width() - hamburger_->width() - 4 : 4;
  hamburger_->move(x, top);
  hamburger_->raise();
}

QString AppShell::keepEpoch() {
  const nav::NavContext ctx = navContext();
  QString user, shop;
  if (const auto& row = container_.read(currentUserRowProvider); row.hasValue() && row.value()) {
    user = row.value()->value("id").toString();
    shop = row.value()->value("shop_id").toString();
  }
  return QStringList{user,
                     shop,
                     QString::number(int(ctx.roleLoaded)),
                     QString::number(int(ctx.role)),
                     QString::number(int(ctx.vertical)),
                     QString::number(int(ctx.dealsEnabled)),
                     clock().now().toLocalTime().date().toString(Qt::ISODate)}
      .join('|');
}

QWidget* AppShell::keptPage(const QString& keepKey) { return kept_.find(keepKey, keepEpoch()); }

void AppShell::setPage(QWidget* page, const QString& path, const QString& keepKey) {
  const bool pathChanged = path != path_;
  path_ = path;
  QWidget* old = page_;
  page_ = page;
  auto* lay = static_cast<QVBoxLayout*>(pageHost_->layout());
  if (old && old != page) {
    if (kept_.holds(old)) {
      old->hide();
    } else {
      lay->removeWidget(old);
      old->deleteLater();
    }
  }
  if (page) {
    if (!keepKey.isEmpty()) kept_.keep(keepKey, page, keepEpoch(), page);
    if (lay->indexOf(page) < 0) lay->addWidget(page);
    page->setVisible(true);
    delete fade_;
    // The first page of a freshly shown shell comes in without a fade: there is nothing to fade
    // from, and drawing it into the fade's picture held the UI for a whole paint on top of its
    // construction.
    if (pathChanged && old && isVisible()) {
      lay->activate();  // the page in its place and size before it is drawn
      if (!page->size().isEmpty()) fade_ = new PageFade(page, pageHost_);
    }
  }
  refresh();
  // The first page comes once the shell is on show: the menu button is placed then.
  placeFloating();
}

void AppShell::handleBack(bool mayExit) {
  if (container_.read(backHandledByScreenProvider).state()) return;
  if (drawerOpen()) {
    closeDrawer();
    return;
  }
  if (router_.canPop()) {
    router_.pop();
    return;
  }
  if (path_ == routes::home()) {
    if (!mayExit) return;
    const qint64 now = uiClock().nowMicros();
    if (!lastExitHintMicros_ || now - *lastExitHintMicros_ >= 2'000'000) {
      lastExitHintMicros_ = now;
      if (auto* h = SnackBarHost::instance()) h->showMessage(t().common.pressBackAgainToExit, SnackKind::success);
      return;
    }
    if (actions_.quit) actions_.quit();
    return;
  }
  router_.go(routes::home());
}

bool AppShell::drawerOpen() const { return drawerScrim_ != nullptr; }

// On the side of the menu button that opens it, the reading start: a drawer at the far side
// from the button reads as something else.
QRect AppShell::drawerRect() const {
  const int w = std::min(kDrawerWidth, width() - 56);
  return {layoutDirection() == Qt::RightToLeft ? width() - w : 0, 0, w, height()};
}

void AppShell::openDrawer() {
  if (drawerScrim_) return;
  auto* scrim = new QWidget(this);
  scrim->setObjectName("drawerScrim");
  setSurface(scrim, Surface::scrim);
  scrim->setGeometry(rect());
  auto* panel = new QWidget(scrim);
  panel->setObjectName("drawer");
  setSurface(panel, Surface::raised);
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(buildNav(true, panel));
  panel->setGeometry(drawerRect());
  scrim->installEventFilter(this);
  drawerScrim_ = scrim;
  scrim->show();
  scrim->raise();
  // A click on the dimmed area closes the drawer.
  struct ScrimCloser : QObject {
    AppShell* shell;
    explicit ScrimCloser(AppShell* s, QObject* parent) : QObject(parent), shell(s) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) {
        auto* w = static_cast<QWidget*>(o);
        auto* panel = w->findChild<QWidget*>("drawer");
        if (panel && !panel->geometry().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
          QMetaObject::invokeMethod(
              shell, [s = shell] { s->closeDrawer(); }, Qt::QueuedConnection);
          return true;
        }
      }
      return false;
    }
  };
  scrim->installEventFilter(new ScrimCloser(this, scrim));
}

void AppShell::closeDrawer() {
  if (!drawerScrim_) return;
  drawerScrim_->hide();
  drawerScrim_->deleteLater();
  drawerScrim_ = nullptr;
}

QStringList AppShell::visibleLabels() const {
  QStringList out;
  const QWidget* scope = drawerScrim_ ? drawerScrim_ : sidebar_;
  for (auto* w : scope->findChildren<QWidget*>()) {
    const QVariant v = w->property("navLabel");
    if (v.isValid() && w->objectName() != "lockTile") out << v.toString();
  }
  return out;
}

}  // namespace zanvo::ui
