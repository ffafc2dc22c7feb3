#pragma once
// Signing in: the device holds one account's data at a time. A sign-in normally starts from
// an emptied local database, connects sync and waits (up to 45 s) for the user's own `users`
// row so the screens after login find the shop and the role.
//
// Changes that have not reached the server are never deleted by a sign-in: when the upload
// queue is not empty and the same user signs in again, the local data stays and is uploaded;
// when another user signs in over them, the sign-in is refused (that user is signed out
// again) and nothing is deleted. The owner of the local data is remembered in ps_kv.
#include "platform/db/LocalStore.h"
#include "platform/errors/Errors.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <functional>
#include <optional>

namespace zanvo {

// A sign-in refused because another account's changes still wait on this device.
class SignInBlockedError : public InvalidStateError {
public:
  SignInBlockedError(QString message, qint64 pending) : InvalidStateError(std::move(message)), pending_(pending) {}
  qint64 pendingChanges() const { return pending_; }
private:
  qint64 pending_;
};

// "This device still has 3 changes from another account ..." (the refusal text).
QString signInBlockedMessage(qint64 pending);

struct SignInDeps {
  LocalStore* store = nullptr;                          // default: localStore()
  std::function<QCoro::Task<void>()> wipe;              // default: disconnect, clear and vacuum
  std::function<QCoro::Task<void>()> connect;           // empty in local-only mode
  std::function<void()> resetCredentials;               // the connector's credential reset
  std::function<void(bool)> setSignInOwnsConnect;
  std::function<void(bool)> setSyncConnected;
  std::function<QCoro::Task<void>()> signOutBackend;    // used when a sign-in is refused
  std::function<QDateTime()> now;                       // UTC
  std::function<QCoro::Task<void>(int ms)> sleep;
  // Missing pieces come from the program: the sync lifecycle, the backend client and the
  // system clock.
  static SignInDeps program();
  void fillMissing();
};

inline constexpr int kAccountDataWaitSeconds = 45;
inline constexpr int kAccountDataPollMs = 300;

// Key of ps_kv naming the user whose data the local database holds.
inline const char* const kOwnerUserKey = "owner_user_id";
std::optional<QString> localDataOwner(LocalStore& store);
void setLocalDataOwner(LocalStore& store, const QString& userId);

// `signIn` is the caller's sign-in action; `userIdOf` gives the signed-in user's id after it.
// True when the user's row arrived in time, false after the wait. Failures of the wipe, the
// sign-in or the connect (and a refused sign-in) are thrown to the caller.
QCoro::Task<bool> signInAndAwaitData(std::function<QCoro::Task<void>()> signIn, std::function<QString()> userIdOf,
                                     SignInDeps deps = {});

// How many changes wait in the upload queue.
qint64 pendingUploadCount(LocalStore& store);
qint64 pendingUploadCount();

}  // namespace zanvo
