#pragma once
// Opening the local database at start-up and keeping the sync connection in step with the
// session and the window: connect with a session, on sign-in and on resume; release the
// sync slot when the window goes to the background. Local-only when no sync URL is set.
#include "platform/backend/BackendClient.h"
#include "platform/db/LocalStore.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace zanvo {

class SupabaseConnector;

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

class SyncLifecycle : public QObject {
  Q_OBJECT
public:
  static SyncLifecycle& instance();
  // Tests start from a fresh object.
  static void resetForTests();

  // Opens "pos_app.db" in `dbFolder` (the application-support folder when empty), installs it
  // as the process-wide store and, with a sync URL, sets up the connector and listeners.
  // Throws when the database cannot be opened.
  QCoro::Task<void> initPowerSync(QString syncUrl, BackendClient& backend, QString dbFolder = {});

  // Disconnects, empties every table and the upload queue, compacts the file and forgets the
  // crash-report context.
  QCoro::Task<void> disconnectAndClearAndVacuum();

  void didChangeAppLifecycleState(AppLifecycleState state);

  bool localOnly() const { return !connector_; }
  bool syncConnected() const { return syncConnected_; }
  void setSyncConnected(bool v) { syncConnected_ = v; }
  bool signInOwnsConnect() const { return signInOwnsConnect_; }
  void setSignInOwnsConnect(bool v) { signInOwnsConnect_ = v; }
  std::shared_ptr<SupabaseConnector> connector() const { return connector_; }
  QString databasePath() const { return dbPath_; }

  // Makes the download transport for a connection (the streaming client in the program).
  void setDownloaderFactory(std::function<std::shared_ptr<SyncDownloader>()> f) { downloaderFactory_ = std::move(f); }

  // Connects the store with the connector (used at start, sign-in and resume).
  QCoro::Task<void> connectSync();

  static std::optional<qint64> fileBytes(const QString& path);

private:
  void onStatus(const SyncStatus& status);
  void onAuthEvent(const AuthStateChange& change);
  QCoro::Task<void> authConnect(QString eventName);
  QCoro::Task<void> resumeConnect();
  QCoro::Task<void> backgroundDisconnect();
  QCoro::Task<void> vacuum();

  std::shared_ptr<SupabaseConnector> connector_;
  std::function<std::shared_ptr<SyncDownloader>()> downloaderFactory_;
  QString dbPath_;
  bool syncConnected_ = false;
  bool signInOwnsConnect_ = false;
  bool syncCeilingReported_ = false;
  QMetaObject::Connection statusConn_, authConn_;
};

// Whether the sync URL leaves the program local-only ("" or "REPLACE_ME...").
bool isSyncUrlUnset(const QString& url);

}  // namespace zanvo
