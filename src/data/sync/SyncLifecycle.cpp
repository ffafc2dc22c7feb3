/*
 * Opens the local store once, then lets three inputs steer the sync link: auth events, window
 * state changes and the store's own status signal. Each connect started here goes through
 * `connectSync()`, and its caller sets `syncConnected_` only after that call has returned without
 * throwing. Signing out or going to the background lowers the flag again, and a lowered flag is
 * what lets a later token refresh or resume connect. The null `connector_` of local-only mode
 * turns the connect and window paths into no-ops.
 */
#include "data/sync/SyncLifecycle.h"

#include "core/crash/CrashReporting.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "data/sync/SupabaseConnector.h"
#include "platform/log/Console.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFileInfo>

namespace zanvo {

namespace {
// The function-local static is built on first use, and holding a pointer lets `resetForTests()`
// destroy the object so that the next `instance()` call makes a new one.
std::unique_ptr<SyncLifecycle>& slot() {
  static std::unique_ptr<SyncLifecycle> s;
  return s;
}

// An AppError is printed through its own `toString()`; other exceptions have only `what()`, read
// here as UTF-8.
QString errorText(const std::exception& e) {
  if (auto* app = dynamic_cast<const AppError*>(&e)) return app->toString();
  return QString::fromUtf8(e.what());
}
}  // namespace

bool isSyncUrlUnset(const QString& url) { return url.isEmpty() || url.startsWith("REPLACE_ME"); }

SyncLifecycle& SyncLifecycle::instance() {
  if (!slot()) slot() = std::make_unique<SyncLifecycle>();
  return *slot();
}

void SyncLifecycle::resetForTests() { slot().reset(); }

std::optional<qint64> SyncLifecycle::fileBytes(const QString& path) {
  QFileInfo info(path);
  if (!info.exists()) return std::nullopt;
  return info.size();
}

QCoro::Task<void> SyncLifecycle::initPowerSync(QString syncUrl, BackendClient& backend, QString dbFolder) {
  // Refused before `dbPath_` changes, so the path keeps naming the store that is already open.
  if (hasLocalStore()) throw InvalidStateError("The local database is already open");
  if (dbFolder.isEmpty()) dbFolder = applicationSupportDir();
  dbPath_ = QDir(dbFolder).filePath("pos_app.db");
  consoleLine("PowerSync: opening local DB at " + dbPath_);
  setLocalStore(LocalStore::open(dbPath_, appSchema(), {.checkIntegrity = true}));
  consoleLine("PowerSync: local DB initialized");

  // Returning before `connector_` is made is what defines local-only mode: `localOnly()` tests
  // that pointer, and no status or auth listener is attached.
  if (isSyncUrlUnset(syncUrl)) {
    consoleLine("⚠ PowerSync: URL not configured - running in local-only mode (no cloud sync).");
    co_return;
  }
  LocalStore& db = localStore();
  // Attached before the first connect, so statuses published while it is still running reach
  // `onStatus()` too.
  statusConn_ = QObject::connect(&db, &LocalStore::statusChanged, this, [this](const SyncStatus& s) { onStatus(s); });
  connector_ = std::make_shared<SupabaseConnector>(backend, syncUrl);
  authConn_ = QObject::connect(&backend, &BackendClient::authStateChanged, this,
                               [this](const AuthStateChange& c) { onAuthEvent(c); });
  if (backend.hasSession()) {
    consoleLine("PowerSync: session present at startup - connecting");
    // A failed connect must not fail the start-up, because the local database is already usable.
    // The flag is not raised here, so the next resume or token refresh tries again.
    try {
      co_await connectSync();
      syncConnected_ = true;
      consoleLine("PowerSync: connect() returned - sync engine running.");
    } catch (const std::exception& e) {
      reportOperationFailure(e, {}, "sync.startup");
      consoleLine("PowerSync connect failed (local-only mode): " + errorText(e) + "\n");
    }
  }
}

QCoro::Task<void> SyncLifecycle::connectSync() {
  if (!connector_) co_return;
  LocalStore& db = localStore();
  // The factory runs for each connect, and its downloader has to be in place before `connect()`
  // starts. Without a factory the store keeps the one it has.
  if (downloaderFactory_) db.setDownloader(downloaderFactory_());
  co_await db.connect(connector_);
}

void SyncLifecycle::onAuthEvent(const AuthStateChange& change) {
  const QString name = authEventName(change.event);
  // A sign-in connects whatever the flag says, while a token refresh does so only when sync is not
  // marked as connected; otherwise each refresh would restart a running connection.
  if (change.event == AuthEvent::signedIn || (change.event == AuthEvent::tokenRefreshed && !syncConnected_)) {
    // Whoever sets this flag takes over the connect: events arriving meanwhile are dropped, not
    // queued for later.
    if (signInOwnsConnect_) {
      consoleLine("PowerSync: auth " + name + " - signup owns the connect, not reconnecting here");
      return;
    }
    // The task is not awaited, so `authConnect()` has to catch its own errors. It takes the name
    // by value because this function's local is gone once the coroutine resumes after a
    // suspension.
    authConnect(name);
  } else if (change.event == AuthEvent::signedOut) {
    // Only the flag is lowered; the store is not disconnected here.
    syncConnected_ = false;
    // Push notifications are not registered on the desktop: nothing to unregister.
  }
}

QCoro::Task<void> SyncLifecycle::authConnect(QString eventName) {
  consoleLine("PowerSync: auth " + eventName + " - (re)connecting sync engine");
  try {
    co_await connectSync();
    syncConnected_ = true;
  } catch (const std::exception& e) {
    reportOperationFailure(e, {}, "sync.auth_connect");
    consoleLine("PowerSync reconnect failed: " + errorText(e));
  }
}

void SyncLifecycle::didChangeAppLifecycleState(AppLifecycleState state) {
  if (!connector_) return;
  switch (state) {
    case AppLifecycleState::resumed:
      if (!syncConnected_) {
        consoleLine("PowerSync: app resumed - reclaiming a sync slot");
        resumeConnect();
      }
      break;
    case AppLifecycleState::inactive:
      break;
    case AppLifecycleState::detached:
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
      // The flag drops before the disconnect starts, so a window that goes hidden and then paused
      // releases the slot once, and a resume that follows sees that it must connect.
      if (syncConnected_) {
        syncConnected_ = false;
        consoleLine("PowerSync: app backgrounded - releasing the sync slot");
        backgroundDisconnect();
      }
      break;
  }
}

QCoro::Task<void> SyncLifecycle::resumeConnect() {
  try {
    co_await connectSync();
    syncConnected_ = true;
  } catch (const std::exception& e) {
    reportOperationFailure(e, {}, "sync.lifecycle");
    consoleLine("PowerSync: reconnect on resume failed: " + errorText(e));
  }
}

QCoro::Task<void> SyncLifecycle::backgroundDisconnect() {
  try {
    co_await localStore().disconnect();
  } catch (const std::exception& e) {
    reportOperationFailure(e, {}, "sync.lifecycle");
    consoleLine("PowerSync: background disconnect failed (ignoring): " + errorText(e));
  }
}

void SyncLifecycle::onStatus(const SyncStatus& status) {
  consoleLine("PowerSync status - " + status.describe());
  const auto err = status.anyError();
  // Reported once in the life of this object, since nothing here resets the flag; repeated 429
  // statuses still get their status line on the console.
  if (syncCeilingReported_ || !err) return;
  auto* response = dynamic_cast<const SyncResponseError*>(err.get());
  if (!response || response->status() != 429) return;
  syncCeilingReported_ = true;
  consoleLine("PowerSync: refused with 429 - the plan's concurrent client limit is full. The shop can still sell; sync resumes when a slot frees.");
  reportHandled(*response, {}, "powersync concurrency ceiling (HTTP 429)");
}

QCoro::Task<void> SyncLifecycle::disconnectAndClearAndVacuum() {
  // Clearing comes first because it frees the pages that the compaction gives back. If it throws,
  // the two steps below are skipped; a std::exception during compaction is caught inside
  // `vacuum()`, so the crash context is still forgotten.
  co_await localStore().disconnectAndClear();
  co_await vacuum();
  setCrashContext(std::nullopt, std::nullopt, std::nullopt);
}

QCoro::Task<void> SyncLifecycle::vacuum() {
  try {
    const auto before = fileBytes(dbPath_);
    localStore().execute("VACUUM");
    // In WAL mode the freed pages leave the main file only after a checkpoint.
    localStore().checkpointTruncate();
    const auto after = fileBytes(dbPath_);
    // Logged only when both sizes could be read and the file shrank: 5242880 bytes down to 2097152
    // gives 3.0 MB.
    if (before && after && *after < *before) {
      const double mb = double(*before - *after) / 1048576.0;
      consoleLine("PowerSync: VACUUM reclaimed " + QString::number(mb, 'f', 1) + " MB");
    }
  } catch (const std::exception& e) {
    reportOperationFailure(e, {}, "sync.vacuum");
    consoleLine("PowerSync: VACUUM failed, continuing (" + errorText(e) + ")");
  }
  // Nothing in this body is awaited, so this statement is what makes the function a coroutine that
  // returns a Task.
  co_return;
}

}  // namespace zanvo
