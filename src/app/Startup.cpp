/*
 * Takes the program from its command line to its exit code. runProgram prepares the process, hands
 * Startup::run to crash reporting and enters the event loop. run picks a backend client, claims
 * the data folder, opens the local database and then builds the root view; a refused claim or a
 * failed opening ends it early on a screen of its own. Startup owns the window, the provider
 * container and the folder lock, and releaseForRestart lets go of them in order before the process
 * restarts itself.
 */
#include "app/Startup.h"

#include "app/FirstPaintProbe.h"
#include "app/LocalDbError.h"
#include "app/PosApp.h"
#include "ui/screens/ScreenRegistry.h"
#include "app/ZanvoApplication.h"
#include "core/crash/CrashReporting.h"
#include "core/crash/ErrorReportingObserver.h"
#include "data/shared/Store.h"
#include "data/settings/LanguageController.h"
#include "data/sync/SyncLifecycle.h"
#include "platform/sync/StreamingSyncDownloader.h"
#include "platform/backend/HttpBackendClient.h"
#include "platform/env/BackendConfig.h"
#include "platform/host/HostBridge.h"
#include "platform/log/Console.h"
#include "platform/paths/AppPaths.h"
#include "platform/prefs/Preferences.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QFileInfo>
#include <sys/stat.h>

namespace zanvo::app {

namespace {

QString errorText(const std::exception& e) {
  if (auto* app = dynamic_cast<const AppError*>(&e)) return app->toString();
  return QString::fromUtf8(e.what());
}

// Translates Qt's application state into the lifecycle state the sync code takes; a value outside
// Qt's four falls through to inactive.
AppLifecycleState lifecycleFor(Qt::ApplicationState s) {
  switch (s) {
    case Qt::ApplicationActive: return AppLifecycleState::resumed;
    case Qt::ApplicationInactive: return AppLifecycleState::inactive;
    case Qt::ApplicationHidden: return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended: return AppLifecycleState::paused;
  }
  return AppLifecycleState::inactive;
}

}  // namespace

// A key that still begins with the placeholder text counts as unset, while the address is only
// checked for being empty.
bool isBackendUnset(const QString& url, const QString& key) {
  return url.isEmpty() || key.isEmpty() || key.startsWith("REPLACE_ME");
}

// Standard exceptions stop here, so after a failed restart the caller carries on with the program
// still running. A platform that has no restart is only logged; other failures are also reported.
void reloadPage() {
  try {
    hostBridge().restartApp();
  } catch (const std::exception& e) {
    if (!dynamic_cast<const MissingPlatformFeatureError*>(&e)) reportOperationFailure(e, {}, "app.restart");
    consoleLine("reloadPage: no native restart on this platform (" + errorText(e) + ")");
  }
}

Startup::Startup(StartupOptions options) : options_(std::move(options)) {}
Startup::~Startup() = default;

// An empty option stands for the default folder. The lock and the path given to the database error
// screen both come from here.
QString Startup::dbFolder() const { return options_.dbFolder.isEmpty() ? applicationSupportDir() : options_.dbFolder; }

void Startup::releaseForRestart() {
  // The window goes first because its widgets refer to the container. The global provider pointer
  // is cleared before the container it points to is destroyed, and is left alone if start-up never
  // got as far as making one. The lock goes last, so that another instance cannot claim the folder
  // while this one still holds the store.
  window_.reset();
  if (container_) state::setProviders(nullptr);
  container_.reset();
  setLocalStore(nullptr);
  lock_.reset();
}

// The result says whether start-up may go on, not whether the lock is held: an unavailable lock
// also gives true. Only a folder held by another instance stops the program.
bool Startup::claimDataFolder() {
  InstanceLock::Result result{};
  QString reason;
  lock_ = InstanceLock::tryAcquire(dbFolder(), &result, &reason);
  switch (result) {
    case InstanceLock::Result::acquired: return true;
    case InstanceLock::Result::heldByOther:
      consoleLine("ZanvoPOS is already open on this data (" + reason + ")");
      return false;
    case InstanceLock::Result::unavailable:
      // A folder that cannot be written is for the database's opening to report, as a
      // permissions problem.
      consoleLine("The data folder's lock could not be taken (" + reason + ")");
      return true;
  }
  return true;
}

// `make` is a function rather than a finished widget so that building can wait for the language.
// It is called before this returns, so callers may capture their locals by reference.
void Startup::showStartupScreen(const std::function<QWidget*()>& make, RootKind kind) {
  // The language first: the screen takes its texts from the catalogue as it is built.
  const AppLanguage language = loadInitialLanguage();
  std::unique_ptr<QWidget> w(make());
  w->setLayoutDirection(language.textDirection());
  showRoot(std::move(w), kind);
}

void Startup::showRoot(std::unique_ptr<QWidget> w, RootKind kind) {
  // The kind and the widget are recorded even when `showWindows` is off, so start-up can run
  // without putting anything on the screen. Assigning `window_` destroys any earlier root.
  root_ = kind;
  window_ = std::move(w);
  window_->setWindowTitle("ZanvoPOS");
  if (options_.showWindows) {
    window_->resize(1280, 800);
    window_->show();
  }
}

QCoro::Task<void> Startup::run() {
  // Leaves before anything is set up, so no backend, lock or window exists after this return.
  if (options_.hotRestartDetected && options_.hotRestartDetected()) co_return;

  // A failing second read counts as unset, so the program still starts on its local data; a
  // bad address keeps the part it serves off. Each is told naming the setting, and sign-in then
  // says the program is not set up rather than offline.
  const BackendConfig config = readBackendConfig(envSource());
  const QString url = config.url;
  const QString key = config.anonKey;
  const QString syncUrl = config.syncUrl;
  if (config.syncProblem) consoleLine(configProblemLine(*config.syncProblem));

  std::shared_ptr<BackendClient> client;
  // Start-up goes on with a placeholder client that carries the setting and the reason. A missing
  // .env or an unset pair logs the general line and then the specific one; a problem with both
  // values present logs only the specific one.
  if (config.backendProblem) {
    const ConfigProblem& problem = *config.backendProblem;
    if (problem.setting == ".env" || isBackendUnset(url, key))
      consoleLine("⚠ SUPABASE_URL / SUPABASE_ANON_KEY missing or unset in .env");
    consoleLine(configProblemLine(problem));
    client = std::make_shared<PlaceholderBackendClient>(problem.setting, problem.reason);
  } else if (options_.makeBackend) {
    client = options_.makeBackend(url, key);
  } else {
    HttpBackendClient::Options o;
    o.url = url;
    o.anonKey = key;
    o.sessionFile = HttpBackendClient::defaultSessionFile();
    client = std::make_shared<HttpBackendClient>(o);
  }
  // Set before a root view is built, because PosApp asks backend() for the session as soon as its
  // router starts.
  setBackend(client);

  // The claim comes before the database is opened, so that two instances do not work on the same
  // file. `claimSingleTab`, when given, replaces the folder lock altogether.
  if (!(options_.claimSingleTab ? options_.claimSingleTab() : claimDataFolder())) {
    ui::ScreenContext ctx;
    ctx.onAction = [] { reloadPage(); };
    showStartupScreen([&] { return ui::ScreenRegistry::instance().create(ui::screen::alreadyOpen, ctx); },
                      RootKind::alreadyOpen);
    co_return;
  }

  auto& lifecycle = SyncLifecycle::instance();
  // Given before initPowerSync so that the factory is in place by the time syncing can begin.
  lifecycle.setDownloaderFactory([] { return std::make_shared<StreamingSyncDownloader>(); });
  try {
    co_await lifecycle.initPowerSync(syncUrl, *client, options_.dbFolder);
  } catch (const std::exception& e) {
    consoleLine("PowerSync init failed: " + errorText(e) + "\n");
    reportHandled(e, {}, "powersync_init");
    const QString dbPath = QDir(dbFolder()).filePath("pos_app.db");
    // The full-disk check travels separately because the failure kind does not express it; an
    // error that is not an SqliteError still gets a screen, with no kind set.
    showStartupScreen(
        [&] { return createLocalDbErrorScreen(storeFileFailureOf(e), errorText(e), dbPath, isDiskFullError(e)); },
        RootKind::localDbError);
    co_return;
  }

  // The cast gives null when the application object is not a GUI one, and no state changes are
  // forwarded then. Connecting after the database has opened keeps these calls from reaching a
  // lifecycle whose initialisation failed.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QObject::connect(gui, &QGuiApplication::applicationStateChanged, gui,
                     [](Qt::ApplicationState s) { SyncLifecycle::instance().didChangeAppLifecycleState(lifecycleFor(s)); });
    QObject::connect(gui, &QCoreApplication::aboutToQuit, gui,
                     [] { SyncLifecycle::instance().didChangeAppLifecycleState(AppLifecycleState::detached); });
  }

  const AppLanguage language = loadInitialLanguage();

  container_ = std::make_unique<state::ProviderContainer>();
  // The language, the observer and the global pointer are all in place before the root is made,
  // since PosApp reads its providers while it is being constructed.
  overrideLanguage(*container_, language);
  ErrorReportingObserver::attach(*container_, std::make_shared<ErrorReportingObserver>());
  state::setProviders(container_.get());
  std::function<std::unique_ptr<QWidget>(state::ProviderContainer&)> makeRoot = options_.makePosApp;
  if (!makeRoot) makeRoot = [](state::ProviderContainer& c) { return createPosApp(c); };
  showRoot(makeRoot(*container_), RootKind::posApp);
}

int runProgram(int argc, char** argv) {
  // Kept before Qt takes its own arguments out: a restart runs the program exactly as started.
  ProcessHostBridge::rememberCommandLine(argc, argv);
  // Everything the program makes (database, its log, settings with the PIN hash, session) is
  // for its owner only; folders and files made by earlier versions are narrowed below.
  ::umask(077);
  // The block below ends before restartInPlace is called, so the application object and everything
  // declared after it are gone by then. Locals are destroyed in reverse order, which puts
  // `startup` and its widgets before `app`.
  int code = 0;
  {
    ZanvoApplication app(argc, argv);
    installFirstPaintProbe(app);
    // Qt derives its standard folders and default settings location from these names, so they are
    // set before anything asks for a path.
    QCoreApplication::setOrganizationName("ZanvoPOS");
    QCoreApplication::setApplicationName("zanvopos");
    QCoreApplication::setApplicationVersion(appVersion());
    auto settings = std::make_shared<SettingsPreferences>();
    setPreferences(settings);
    // The umask shapes only what is created from then on: a file asked for with mode 0666 comes
    // out as 0600. Folders that already exist keep their mode unless narrowed here, and the
    // settings may live in a different folder from the data.
    restrictToOwner(applicationSupportDir());
    restrictToOwner(QFileInfo(settings->filePath()).absolutePath());

    std::optional<ConfigProblem> dsnProblem;
    const QString dsn = checkedSentryDsn(envValue(envSource(), "SENTRY_DSN"), &dsnProblem);
    // A bad DSN is only logged; start-up continues with what the check returned.
    if (dsnProblem) consoleLine(configProblemLine(*dsnProblem));
    const QString release = releaseName(appVersion(), appBuildNumber());
    StartupOptions options;
    Startup startup(options);
    {
      // `startup` is captured by reference and declared outside this block, so it outlives the
      // task. Steps of run that are left waiting continue inside app.exec().
      auto task = initCrashReporting(dsn, release, [&startup]() -> QCoro::Task<void> { co_await startup.run(); });
      code = app.exec();
    }
    if (!ProcessHostBridge::restartRequested()) return code;
    // Done while `app` still exists, as widgets need it. The defaulted destructor would free the
    // members but leave the global provider and store pointers set.
    startup.releaseForRestart();
  }
  // A restart that throws ends the program with exit code 1, since its window and data have
  // already been released.
  try {
    ProcessHostBridge::restartInPlace();
  } catch (const std::exception& e) {
    consoleLine("Could not restart: " + errorText(e));
    return 1;
  }
  return 0;
}

}  // namespace zanvo::app
