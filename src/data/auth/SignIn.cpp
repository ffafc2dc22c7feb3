/*
 * Signs a user in over whatever the local database still holds, then waits for that user's row to
 * arrive. With an empty upload queue old data may be wiped; with unsent changes it is kept, and
 * only the account they belong to may go on. The owner id saved after an accepted sign-in is what
 * a later one is compared with. Outside actions go through SignInDeps, where fillMissing supplies
 * those the caller left out.
 */
#include "data/auth/SignIn.h"
#include "core/crash/CrashReporting.h"
#include "data/shared/Store.h"
#include "data/sync/LocalDataReset.h"
#include "data/sync/SupabaseConnector.h"
#include "data/sync/SyncLifecycle.h"
#include "data/sync/SyncReporting.h"
#include "platform/backend/BackendClient.h"
#include "platform/log/Console.h"

#include <QCoro/QCoroTimer>

namespace zanvo {

namespace {
QString errorText(const std::exception& e) {
  if (auto* app = dynamic_cast<const AppError*>(&e)) return app->toString();
  return QString::fromUtf8(e.what());
}
}  // namespace

// All four inserted parts follow the count: 1 reads "1 change ... has ... let it", 3 reads "3
// changes ... have ... let them".
QString signInBlockedMessage(qint64 pending) {
  const bool one = pending == 1;
  return QStringLiteral("This device still has %1 change%2 from another account that %3 not reached the server yet. "
                        "Sign in with that account and let %4 upload first. Nothing was deleted.")
      .arg(pending)
      .arg(one ? "" : "s")
      .arg(one ? "has" : "have")
      .arg(one ? "it" : "them");
}

std::optional<QString> localDataOwner(LocalStore& store) {
  // A missing row, a null and an empty value all mean that no owner is known.
  auto r = store.getOptional("SELECT value FROM ps_kv WHERE key = ?", {QString(kOwnerUserKey)});
  if (!r || r->isNull("value") || r->text("value").isEmpty()) return std::nullopt;
  return r->text("value");
}

void setLocalDataOwner(LocalStore& store, const QString& userId) {
  store.execute("INSERT OR REPLACE INTO ps_kv(key, value) VALUES (?, ?)", {QString(kOwnerUserKey), userId});
}

qint64 pendingUploadCount(LocalStore& store) {
  // ps_crud is PowerSync's queue of local changes waiting for upload.
  auto r = store.getOptional("SELECT COUNT(*) AS n FROM ps_crud");
  return r ? r->integer("n") : 0;
}

qint64 pendingUploadCount() { return pendingUploadCount(localStore()); }

SignInDeps SignInDeps::program() {
  SignInDeps d;
  d.fillMissing();
  return d;
}

void SignInDeps::fillMissing() {
  if (!store) store = &localStore();
  auto& life = SyncLifecycle::instance();
  if (!wipe) wipe = [&life]() { return life.disconnectAndClearAndVacuum(); };
  // In local-only mode connect stays empty, and signInAndAwaitData then skips the connection step.
  if (!connect && !life.localOnly()) connect = [&life]() { return life.connectSync(); };
  if (!resetCredentials) resetCredentials = [&life] {
    // The connector is looked up when the call is made, as there may be none.
    if (auto c = life.connector()) c->invalidateCredentials();
  };
  if (!setSignInOwnsConnect) setSignInOwnsConnect = [&life](bool v) { life.setSignInOwnsConnect(v); };
  if (!setSyncConnected) setSyncConnected = [&life](bool v) { life.setSyncConnected(v); };
  if (!signOutBackend) signOutBackend = [] { return backend().signOut(); };
  if (!now) now = [] { return QDateTime::currentDateTimeUtc(); };
  if (!sleep) sleep = [](int ms) -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); };
}

QCoro::Task<bool> signInAndAwaitData(std::function<QCoro::Task<void>()> signIn, std::function<QString()> userIdOf,
                                     SignInDeps deps) {
  deps.fillMissing();
  LocalStore& store = *deps.store;
  // Raised while this function does the connecting itself. It has to come down on failure too, so
  // an exception is held in `failure`, the flag is cleared, and only then is it thrown again.
  deps.setSignInOwnsConnect(true);
  std::exception_ptr failure;
  try {
    const qint64 pending = pendingUploadCount(store);
    if (pending == 0) {
      // Nothing unsent: start from an empty database, whoever was here before. A file that
      // holds nothing (first start, or emptied by the last sign-out) is left as it is.
      if (localDatabaseHoldsData(store)) co_await deps.wipe();
      co_await signIn();
      setLocalDataOwner(store, userIdOf());
    } else {
      // Unsent changes stay. Whose are they?
      const auto owner = localDataOwner(store);
      co_await signIn();
      const QString uid = userIdOf();
      // With no recorded owner, the account counts as the same if its own row is already in the
      // local users table.
      const bool sameUser = owner ? *owner == uid
                                  : store.getOptional("SELECT id FROM users WHERE id = ? LIMIT 1", {uid}).has_value();
      if (!sameUser) {
        consoleLine("PowerSync: sign-in refused - " + QString::number(pending) + " unsent change(s) belong to another account");
        // The backend sign-in has already succeeded here, so it is undone before refusing. An
        // error from that sign-out is logged, so that the caller still gets the
        // SignInBlockedError.
        try {
          co_await deps.signOutBackend();
        } catch (const std::exception& e) {
          consoleLine("PowerSync: sign-out after refused sign-in failed (" + errorText(e) + ")");
        }
        throw SignInBlockedError(signInBlockedMessage(pending), pending);
      }
      consoleLine("PowerSync: same account signed in again - keeping " + QString::number(pending) + " unsent change(s)");
      setLocalDataOwner(store, uid);
    }
    if (deps.connect) {
      // Credentials are dropped before connecting, since the account may have changed.
      if (deps.resetCredentials) deps.resetCredentials();
      co_await deps.connect();
      deps.setSyncConnected(true);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  deps.setSignInOwnsConnect(false);
  if (failure) std::rethrow_exception(failure);

  // From here on the sign-in stands; a row that does not arrive gives false, not an exception.
  const QString userId = userIdOf();
  const QDateTime deadline = deps.now().addSecs(kAccountDataWaitSeconds);
  while (deps.now() < deadline) {
    std::optional<Row> row;
    bool readFailed = false;
    // A failed read counts as "not there yet", so polling goes on until the deadline.
    try {
      row = store.getOptional("SELECT role, shop_id FROM users WHERE id = ? LIMIT 1", {userId});
    } catch (const std::exception& e) {
      consoleLine("PowerSync: waiting for new account (" + errorText(e) + ")");
      readFailed = true;
    }
    if (!readFailed && row) {
      consoleLine("PowerSync: new account ready, role=" + row->text("role"));
      setCrashContext(userId, row->textOrNull("shop_id"), row->textOrNull("role"));
      co_return true;
    }
    co_await deps.sleep(kAccountDataPollMs);
  }
  consoleLine("PowerSync: new account row did not arrive within 45s");
  // The timeout is reported but not thrown, and the session and connection are left as they are.
  syncReportHandled(InvalidStateError("Account data did not arrive before timeout"), "sync.login_timeout");
  co_return false;
}

}  // namespace zanvo
