#include "app/PosApp.h"
#include "ui/widgets/ErrorViews.h"
#include "platform/log/Console.h"
#include "core/crash/CrashReporting.h"
#include "platform/crash/CrashClient.h"

#include "core/navigation/Breakpoint.h"
#include "core/navigation/NavRegistry.h"
#include "core/navigation/Redirect.h"
#include "core/navigation/RouteTable.h"
#include "data/auth/AppLock.h"
#include "data/auth/Roles.h"
#include "data/locale/LanguageController.h"
#include "data/powersync/PowerSync.h"
#include "data/powersync/SyncLifecycle.h"
#include "data/session/Session.h"
#include "data/settings/ShopSettings.h"
#include "data/sync/SyncStatusProviders.h"
#include "features/auth/LoginScreen.h"
#include "features/splash/SplashScreens.h"
#include "i18n/Strings.h"
#include "platform/backend/BackendClient.h"
#include "platform/paths/AppPaths.h"
#include "ui/common/AuthActions.h"
#include "ui/common/Text.h"
#include "ui/common/UiClock.h"
#include "ui/lock/LockScreen.h"
#include "ui/router/Router.h"
#include "ui/search/GlobalSearchSheet.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncFeed.h"
#include "ui/sync/SyncRules.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/update/UpdateDialog.h"
#include "ui/widgets/Overlay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zanvo::app {

using namespace zanvo::ui;

namespace {
std::optional<QString> readUserRowName(state::ProviderContainer& c) {
  const auto& row = c.read(currentUserRowProvider);
  if (!row.hasValue() || !row.value()) return std::nullopt;
  return row.value()->value("full_name").toString();
}
}  // namespace

QWidget* makePlaceholderPage(const QString& title, const QString& screenName, bool inShell) {
  auto* page = new QWidget;
  page->setObjectName("page");
  page->setAttribute(Qt::WA_StyledBackground);
  auto* lay = new QVBoxLayout(page);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* bar = new QWidget(page);
  bar->setObjectName("appBar");
  bar->setFixedHeight(60);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(inShell ? 24 : 20, 0, 24, 0);
  auto* spacer = new QWidget(bar);
  spacer->setObjectName("hamburgerSpacer");
  spacer->setFixedWidth(44);
  bl->addWidget(spacer);
  auto* t = makeLabel(title, TextRole::titleLarge, bar);
  t->setObjectName("pageTitle");
  bl->addWidget(t, 1);
  lay->addWidget(bar);
  auto* body = new QWidget(page);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(24, 8, 24, 24);
  auto* card = new QFrame(body);
  card->setProperty("card", true);
  auto* cl = new QVBoxLayout(card);
  cl->setContentsMargins(28, 32, 28, 32);
  cl->setSpacing(8);
  cl->addWidget(new IconLabel("construction", appColors().textMuted, 40, card), 0, Qt::AlignHCenter);
  auto* name = makeLabel(screenName, TextRole::titleMedium, card);
  name->setObjectName("screenName");
  name->setAlignment(Qt::AlignCenter);
  cl->addWidget(name);
  v->addWidget(card);
  v->addStretch(1);
  lay->addWidget(body, 1);
  // The title sits at the start beside the sidebar, and is centred (leaving the corner to the
  // floating menu button) on narrow windows.
  struct Fit : QObject {
    QWidget* spacer;
    QLabel* title;
    Fit(QWidget* s, QLabel* t, QObject* p) : QObject(p), spacer(s), title(t) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Resize) {
        const int w = static_cast<QWidget*>(o)->window()->width();
        const bool narrow = nav::shellCenterTitle(nav::breakpointForWidth(w));
        spacer->setVisible(narrow);
        title->setAlignment(narrow ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter));
      }
      return false;
    }
  };
  if (inShell) page->installEventFilter(new Fit(spacer, t, page));
  else spacer->hide();
  return page;
}

PosApp::PosApp(state::ProviderContainer& container, PosAppOptions options, QWidget* parent)
    : QWidget(parent), container_(container), options_(options) {
  setObjectName("page");
  setAttribute(Qt::WA_StyledBackground);
  setWindowTitle("ZanvoPOS");
  setMinimumSize(360, 480);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  setOverlayRoot(this);
  snack_ = new SnackBarHost(this);
  SnackBarHost::setInstance(snack_);

  if (options_.feed) {
    feed_ = options_.feed;
  } else {
    ownFeed_ = std::make_unique<SyncFeed>();
    feed_ = ownFeed_.get();
    wireFeed();
  }
  SyncFeed::setInstance(feed_);

  router_ = std::make_unique<Router>([this](const QString& location) {
    nav::RedirectInput in;
    in.path = nav::Location::parse(location).path;
    in.signedIn = backend().currentSession().has_value();
    const auto& row = container_.read(currentUserRowProvider);
    if (row.hasValue() && row.value()) {
      const QVariantMap& m = *row.value();
      in.userRow = nav::guardRowFromValues(m.value("role"), m.value("is_active"), m.value("deleted_at"));
    }
    in.dealsAvailable = container_.read(dealsAvailableProvider);
    in.hasPermission = [](nav::GuardRole r, const QString& p) { return roleHasPermission(toAppRole(r), p); };
    return nav::redirectFor(in);
  });
  refresh_ = new RouterRefreshNotifier(this);
  connect(refresh_, &RouterRefreshNotifier::notify, this, [this] { router_->refresh(); });
  auto schedule = [this] { refresh_->scheduleNotify(); };
  subs_.push_back(container_.listen(authStateChangesProvider, schedule));
  subs_.push_back(container_.listen(currentUserRowProvider, schedule));
  subs_.push_back(container_.listen(shopSettingsProvider, schedule));
  subs_.push_back(container_.listen(dealsAvailableProvider, schedule));
  auto rerender = [this] { QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection); };
  subs_.push_back(container_.listen(appLockProvider, rerender));
  subs_.push_back(container_.listen(languageProvider, [this] {
    applyLanguageAndTheme();
    gateKey_.clear();
    if (shell_) shell_ = nullptr;
    render();
  }));
  subs_.push_back(container_.listen(themeModeProvider, [this] {
    applyLanguageAndTheme();
    gateKey_.clear();
    shell_ = nullptr;
    render();
  }));
  connect(feed_, &SyncFeed::statusChanged, this, [this] { render(); });
  connect(router_.get(), &Router::changed, this, [this] { render(); });

  applyLanguageAndTheme();
  qApp->installEventFilter(this);
  router_->start("/");
  if (options_.checkForUpdates) runUpdateCheckOnce(this, appVersion());
}

PosApp::~PosApp() {
  if (qApp) qApp->removeEventFilter(this);
  if (SnackBarHost::instance() == snack_) SnackBarHost::setInstance(nullptr);
}

void PosApp::wireFeed() {
  SyncFeed* feed = feed_;
  // The status and the silence come from the sync status providers; the feed only gathers
  // them with the connector's lists for the widgets.
  auto push = [this, feed] {
    const auto& status = container_.read(syncStatusProvider);
    feed->setStatus(status.hasValue() ? std::optional<SyncStatus>(status.value()) : std::nullopt);
    feed->setSilent(container_.read(syncSilentProvider).valueOr(false));
  };
  subs_.push_back(container_.listen(syncStatusProvider, push));
  subs_.push_back(container_.listen(syncSilentProvider, push));
  push();
  if (hasPowerSync())
    feed->pendingUploadQueue = [] { return SupabaseConnector::pendingUploadQueue(powerSync()); };
  if (auto connector = SyncLifecycle::instance().connector()) {
    SupabaseConnector* c = connector.get();
    feed->setDroppedWrites(c->droppedWrites());
    feed->setLastUploadIssues(c->lastUploadIssues());
    connect(c, &SupabaseConnector::droppedWritesChanged, feed, [feed, c] { feed->setDroppedWrites(c->droppedWrites()); });
    connect(c, &SupabaseConnector::lastUploadIssuesChanged, feed,
            [feed, c] { feed->setLastUploadIssues(c->lastUploadIssues()); });
    feed->clearDroppedWrites = [c] { c->clearDroppedWrites(); };
  } else {
    feed->clearDroppedWrites = [feed] { feed->setDroppedWrites({}); };
  }
}

void PosApp::applyLanguageAndTheme() {
  const AppLanguage lang = container_.read(languageProvider).state();
  const ThemeMode mode = container_.read(themeModeProvider).state();
  applyAppTheme(mode, lang.fontFamily());
  setLayoutDirection(lang.textDirection());
  QApplication::setLayoutDirection(lang.textDirection());
}

void PosApp::setView(QWidget* w) {
  if (current_ == w) return;
  QWidget* old = current_;
  current_ = w;
  stack_->addWidget(w);
  stack_->setCurrentWidget(w);
  if (old) {
    stack_->removeWidget(old);
    if (old == shell_) shell_ = nullptr;
    old->deleteLater();
  }
  snack_->raise();
}

QWidget* PosApp::buildScreen(const QString& location) {
  // A screen that fails to build is replaced by the full-screen error view (and reported),
  // so one broken page never takes the whole window down.
  try {
    const nav::RouteMatch m = nav::matchRoute(location);
    if (!m) {
      auto* page = new QWidget;
      page->setObjectName("page");
      page->setAttribute(Qt::WA_StyledBackground);
      auto* lay = new QVBoxLayout(page);
      lay->addStretch(1);
      auto* title = makeLabel("Page not found", TextRole::headlineMedium, page);
      title->setAlignment(Qt::AlignCenter);
      lay->addWidget(title);
      auto* path = makeLabel(location, TextRole::bodySmall, page);
      path->setAlignment(Qt::AlignCenter);
      lay->addWidget(path);
      auto* home = new QPushButton("Go home", page);
      setVariant(home, "filled");
      home->setMaximumWidth(240);
      connect(home, &QPushButton::clicked, this, [this] { router_->go("/"); });
      lay->addWidget(home, 0, Qt::AlignHCenter);
      lay->addStretch(1);
      return page;
    }
    const QString& screen = m.route->screen;
    if (screen == "SplashScreen") return new features::SplashScreen;
    if (screen == "LoginScreen")
      return new features::LoginScreen(
          [this] {
            container_.invalidate(currentShopIdProvider);
            container_.invalidate(currentUserRowProvider);
            router_->go("/home");
          },
          [this] { router_->go("/onboarding/signup"); });
    if (screen == "AccountDisabledScreen") return new features::AccountDisabledScreen([this] { router_->go("/login"); });
    QString title = screen;
    if (const nav::NavItem* item = nav::currentNavItem(m.location.path); item && item->path == m.location.path)
      title = tk(item->labelKeyFor(nav::NavVertical::retail));
    return makePlaceholderPage(title, screen, m.route->inShell);
  } catch (const std::exception& e) {
    const QString text = dynamic_cast<const AppError*>(&e) ? static_cast<const AppError&>(e).toString() : QString::fromUtf8(e.what());
    QStringList own;
    for (const QString& line : crash::currentStackTrace().split('\n'))
      if (line.contains("zanvo") && own.size() < 6) own << line;
    consoleLine("══╡ EXCEPTION CAUGHT BY WIDGETS LIBRARY ╞══\n" + text);
    reportHandled(e, own.join('\n'), "widgets library");
    return new AppErrorScreen(QStringList{text, own.join('\n')}.join('\n').trimmed());
  }
}

void PosApp::render() {
  const bool signedIn = backend().currentSession().has_value();
  // App-lock gate.
  if (signedIn) {
    const AppLockState lock = container_.read(appLockProvider).state();
    if (!lock.loaded || lock.locked) {
      const QString key = lock.loaded ? "lock" : "blank";
      if (gateKey_ == key) return;
      gateKey_ = key;
      if (!lock.loaded) {
        auto* blank = new QWidget;
        blank->setObjectName("page");
        blank->setAttribute(Qt::WA_StyledBackground);
        setView(blank);
      } else {
        LockScreenActions actions;
        actions.verify = [this](const QString& pin) { return container_.read(appLockProvider).verify(pin); };
        actions.pendingUploadCount = [] { return authActions().pendingUploadCount(); };
        actions.performSignOut = [] { authActions().performSignOut(); };
        auto* ls = new LockScreen(actions, readUserRowName(container_).value_or(""));
        setView(ls);
        ls->setFocus();
      }
      return;
    }
  }
  // First-sync gate.
  if (features::showFirstSyncScreen(signedIn, feed_->status())) {
    if (gateKey_ == "firstSync") {
      if (auto* fs = qobject_cast<QWidget*>(current_)) static_cast<features::FirstSyncScreen*>(fs)->setStatus(feed_->status());
      return;
    }
    gateKey_ = "firstSync";
    auto* fs = new features::FirstSyncScreen;
    fs->setStatus(feed_->status());
    setView(fs);
    return;
  }
  // The page.
  const QString location = router_->location();
  const QString key = "page:" + location + ":" + QString::number(router_->stack().size());
  if (gateKey_ == key) return;
  gateKey_ = key;
  const nav::RouteMatch m = nav::matchRoute(location);
  if (m && m.route->inShell) {
    if (!shell_) {
      ShellActions actions;
      actions.lock = [this] { lockAppNow(container_); };
      actions.search = [this] { showGlobalSearch(container_, [this](const QString& route) { router_->push(route); }); };
      actions.quit = [] { QApplication::quit(); };
      shell_ = new AppShell(container_, *router_, *feed_, actions);
      setView(shell_);
    }
    shell_->setPage(buildScreen(location), m.location.path);
    return;
  }
  setView(buildScreen(location));
}

void PosApp::handleBack() {
  if (auto* sheet = findChild<BottomSheet*>(); sheet && sheet->isVisible()) {
    sheet->close();
    return;
  }
  const nav::RouteMatch m = nav::matchRoute(router_->location());
  if (m) {
    if (const auto target = nav::backTargetFor(m)) {
      router_->go(*target);
      return;
    }
    if (m.route->inShell && shell_) {
      shell_->handleBack();
      return;
    }
  }
  if (router_->canPop()) router_->pop();
}

bool PosApp::eventFilter(QObject* o, QEvent* e) {
  if (!isVisible()) return false;
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::BackButton) {
    handleBack();
    return true;
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->window() != window()) return false;
    const bool altLeft = k->key() == Qt::Key_Left && k->modifiers() == Qt::AltModifier;
    const bool esc = k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier;
    if ((altLeft || esc) && !k->isAutoRepeat()) {
      if (esc && findChild<BottomSheet*>()) return false;  // the sheet closes itself
      handleBack();
      return true;
    }
  }
  return false;
}

std::unique_ptr<QWidget> createPosApp(state::ProviderContainer& container) {
  auto app = std::make_unique<PosApp>(container);
  app->resize(1280, 800);
  return app;
}

}  // namespace zanvo::app
