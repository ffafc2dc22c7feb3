#include "app/PosApp.h"

#include "app/FirstPaintProbe.h"
#include "app/LocalDbError.h"
#include "core/crash/CrashReporting.h"
#include "core/navigation/Routes.h"
#include "core/onboarding/SetupRules.h"
#include "platform/crash/CrashClient.h"
#include "platform/log/Console.h"
#include "ui/widgets/ErrorViews.h"

#include "core/navigation/Breakpoint.h"
#include "core/navigation/NavRegistry.h"
#include "core/navigation/Redirect.h"
#include "core/navigation/RouteTable.h"
#include "data/auth/AppLock.h"
#include "data/auth/Roles.h"
#include "data/settings/LanguageController.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"
#include "data/sync/SyncLifecycle.h"
#include "data/sync/SyncStatusProviders.h"
#include "i18n/Strings.h"
#include "platform/backend/BackendClient.h"
#include "platform/paths/AppPaths.h"
#include "ui/common/Text.h"
#include "ui/common/UiClock.h"
#include "ui/router/Router.h"
#include "ui/screens/ScreenRegistry.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncFeed.h"
#include "ui/sync/SyncRules.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ComboWheelGuard.h"
#include "ui/widgets/Overlay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace zanvo::app {

using namespace zanvo::ui;

namespace {

// The sidebar's big pages, kept built between visits (ui/shell/KeptPages.h). Each shows what its
// providers deliver, so a kept one is current when it comes back; a page that claims the back
// action or holds a form being filled is made afresh each time.
bool keptBetweenVisits(const nav::RouteMatch& m) {
  static const QStringList kept{routes::pattern::home,    routes::pattern::stock,  routes::pattern::customers,
                                routes::pattern::sales,   routes::pattern::udhari, routes::pattern::reports,
                                routes::pattern::expenses};
  return m.route->menu && m.location.query.isEmpty() && kept.contains(m.route->pattern);
}

}  // namespace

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
    in.hasPermission = roleHasPermission;
    return nav::redirectFor(in);
  });
  refresh_ = new RouterRefreshNotifier(this);
  connect(refresh_, &RouterRefreshNotifier::notify, this, [this] { router_->refresh(); });
  auto schedule = [this] { refresh_->scheduleNotify(); };
  subs_.push_back(container_.listen(authStateChangesProvider, schedule));
  subs_.push_back(container_.listen(currentUserRowProvider, schedule));
  subs_.push_back(container_.listen(shopSettingsProvider, schedule));
  subs_.push_back(container_.listen(dealsAvailableProvider, schedule));
  auto rerender = [this] {
    QMetaObject::invokeMethod(
        this, [this] { render(); }, Qt::QueuedConnection);
  };
  subs_.push_back(container_.listen(appLockProvider, rerender));
  // The splash held for the role gives way once the user row or the role is known.
  subs_.push_back(container_.listen(currentUserRoleLoadedProvider, rerender));
  subs_.push_back(container_.listen(currentUserRowProvider, rerender));
  subs_.push_back(container_.listen(languageProvider, [this] {
    applyLanguageAndTheme();
    gateKey_.clear();
    if (shell_) shell_ = nullptr;
    render();
  }));
  // A theme switch re-styles the widgets in place (Theme.cpp); the page keeps what it holds.
  subs_.push_back(container_.listen(themeModeProvider, [this] { applyLanguageAndTheme(); }));
  connect(feed_, &SyncFeed::statusChanged, this, [this] { render(); });
  connect(router_.get(), &Router::changed, this, [this] { render(); });

  // A damaged or read-only file found by any statement ends the session on the screen that
  // mends it; nothing else is shown over it.
  if (hasLocalStore()) {
    LocalStore& db = localStore();
    connect(&db, &LocalStore::fileFailed, this,
            [this, path = db.path()](StoreFileFailure kind, const QString& message) {
              consoleLine("Local database failed: " + message);
              dbFailed_ = true;
              gateKey_ = "localDbError";
              setView(createLocalDbErrorScreen(kind, message, path));
            });
  }

  applyLanguageAndTheme();
  qApp->installEventFilter(this);
  installComboWheelGuard();
  router_->start(routes::splash());
  if (options_.checkForUpdates) {
    // Its request brings up the network stack (TLS, proxy lookup, threads): not before the
    // first screen is on the glass.
    afterFirstPaint(this, [this] {
      ScreenContext ctx = screenContext();
      ctx.args["installedVersion"] = appVersion();
      ScreenRegistry::instance().run(ui::action::updateCheck, ctx);
    });
  }
}

PosApp::~PosApp() {
  if (qApp) qApp->removeEventFilter(this);
  if (SnackBarHost::instance() == snack_) SnackBarHost::setInstance(nullptr);
}

ScreenContext PosApp::screenContext() {
  ScreenContext ctx;
  ctx.container = &container_;
  ctx.router = router_.get();
  ctx.host = this;
  return ctx;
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
  if (hasLocalStore()) feed->pendingUploadQueue = [] { return SupabaseConnector::pendingUploadQueue(localStore()); };
  if (auto connector = SyncLifecycle::instance().connector()) {
    SupabaseConnector* c = connector.get();
    feed->setDroppedWrites(c->droppedWrites());
    feed->setLastUploadIssues(c->lastUploadIssues());
    connect(c, &SupabaseConnector::droppedWritesChanged, feed,
            [feed, c] { feed->setDroppedWrites(c->droppedWrites()); });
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
      connect(home, &QPushButton::clicked, this, [this] { router_->go(routes::splash()); });
      lay->addWidget(home, 0, Qt::AlignHCenter);
      lay->addStretch(1);
      return page;
    }
    ScreenContext ctx = screenContext();
    ctx.match = m;
    if (m.route->inShell && shell_) ctx.pageParent = shell_->pageHost();
    if (QWidget* w = ScreenRegistry::instance().create(m.route->screen, ctx)) return w;
    throw std::logic_error("no screen registered as " + m.route->screen.toStdString());
  } catch (const std::exception& e) {
    const QString text =
        dynamic_cast<const AppError*>(&e) ? static_cast<const AppError&>(e).toString() : QString::fromUtf8(e.what());
    QStringList own;
    for (const QString& line : crash::currentStackTrace().split('\n'))
      if (line.contains("zanvo") && own.size() < 6) own << line;
    consoleLine("══╡ EXCEPTION CAUGHT BY WIDGETS LIBRARY ╞══\n" + text);
    reportHandled(e, own.join('\n'), "widgets library");
    return new AppErrorScreen(QStringList{text, own.join('\n')}.join('\n').trimmed());
  }
}

void PosApp::render() {
  if (dbFailed_) return;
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
        ScreenContext ctx = screenContext();
        QWidget* ls = ScreenRegistry::instance().create(ui::screen::lock, ctx);
        setView(ls);
        ls->setFocus();
      }
      return;
    }
  }
  // First-sync gate. The onboarding pages wait for the new shop themselves: replacing the
  // sign-up page mid-way would lose the sign-up and the shop code.
  if (!onboarding::waitsForSyncItself(router_->path()) && showFirstSyncScreen(signedIn, feed_->status())) {
    if (gateKey_ == "firstSync") return;  // the screen follows the feed itself
    gateKey_ = "firstSync";
    ScreenContext ctx = screenContext();
    QWidget* waiting = ScreenRegistry::instance().create(ui::screen::firstSync, ctx);
    setView(waiting);
    // The shell and the home follow the download: their fonts are loaded while it runs.
    warmUpTextOn(waiting, AppShell::warmUpWork());
    return;
  }
  // The page.
  const QString location = router_->location();
  // Until the user's role is known the shell's menu would be the salesperson's: the splash holds
  // while the user row is on its way, even on a device that has synced before.
  if (signedIn &&
      (container_.read(currentUserRowProvider).isLoading() || !container_.read(currentUserRoleLoadedProvider))) {
    if (const nav::RouteMatch held = nav::matchRoute(location); held && held.route->inShell) {
      if (gateKey_ == "roleSplash") return;
      gateKey_ = "roleSplash";
      ScreenContext ctx = screenContext();
      setView(ScreenRegistry::instance().create(ui::screen::splash, ctx));
      return;
    }
  }
  const QString key = "page:" + location + ":" + QString::number(router_->stack().size());
  if (gateKey_ == key) return;
  gateKey_ = key;
  const nav::RouteMatch m = nav::matchRoute(location);
  if (m && m.route->inShell) {
    if (!shell_) {
      ShellActions actions;
      actions.lock = [this] {
        ScreenContext ctx = screenContext();
        ScreenRegistry::instance().run(ui::action::lockNow, ctx);
      };
      actions.search = [this] {
        ScreenContext ctx = screenContext();
        ScreenRegistry::instance().run(ui::action::globalSearch, ctx);
      };
      actions.quit = [] { QApplication::quit(); };
      shell_ = new AppShell(container_, *router_, *feed_, actions, this);
      setView(shell_);
      // The page follows on a later turn: making the shell's menu and the page in one go held
      // the UI for the sum of both. A timer, not a queued call: queued calls run in the same pass
      // over the posted events, before any input or timer gets its turn. Whatever else asks for
      // a render meanwhile waits for it too.
      gateKey_ = QStringLiteral("shell");
      shellSettling_ = true;
      QTimer::singleShot(1, Qt::PreciseTimer, this, [this] {
        shellSettling_ = false;
        render();
      });
      return;
    }
    if (shellSettling_) {
      gateKey_ = QStringLiteral("shell");
      return;
    }
    const QString keepKey = keptBetweenVisits(m) ? location : QString();
    QWidget* kept = keepKey.isEmpty() ? nullptr : shell_->keptPage(keepKey);
    shell_->setPage(kept ? kept : buildScreen(location), m.location.path, keepKey);
    return;
  }
  setView(buildScreen(location));
}

void PosApp::handleBack(bool mayExit) {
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
      shell_->handleBack(mayExit);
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
      handleBack(!esc);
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
