/*
 * Builds the one shared table of account actions, joining the local store, the sync lifecycle, the
 * app lock and the backend client. The table is made on the first call and handed out by
 * reference, so a replaced entry stays in effect for later callers.
 */
#include "data/auth/AuthActions.h"

#include "data/auth/AppLock.h"
#include "data/auth/SignIn.h"
#include "data/auth/SignOut.h"
#include "data/shared/Store.h"
#include "data/sync/SyncLifecycle.h"
#include "platform/backend/BackendClient.h"
#include "platform/host/HostBridge.h"
#include "platform/state/State.h"

#include <QDebug>

namespace zanvo {

namespace {
void restartQuietly() {
  // A restart that fails is only logged, so it does not turn a finished sign-out into an error.
  try {
    hostBridge().restartApp();
  } catch (const std::exception& e) {
    qDebug().noquote() << "Restart not available:" << e.what();
  }
}

QCoro::Task<void> wipeAndSignOutDefault() {
  // The wipe comes before the sign-out: if it throws, the backend session is still there.
  if (hasLocalStore()) co_await SyncLifecycle::instance().disconnectAndClearAndVacuum();
  co_await backend().signOut();
  restartQuietly();
}

QCoro::Task<void> performSignOutDefault() {
  SignOutDeps deps;
  deps.clearAppLock = [] { state::providers().read(appLockProvider).clearForCurrentUser(); };
  // The wiped program must start afresh; without the restart it runs on half signed out.
  deps.restart = restartQuietly;
  co_await zanvo::performSignOut(deps);
}
}  // namespace

AuthActions& authActions() {
  static AuthActions actions = [] {
    AuthActions a;
    a.pendingUploadCount = []() -> qint64 { return hasLocalStore() ? localStore().pendingUploadCount() : 0; };
    a.wipeAndSignOut = [] { return wipeAndSignOutDefault(); };
    a.performSignOut = [] { return performSignOutDefault(); };
    a.signInAndAwaitData = [](std::function<QCoro::Task<void>()> signIn) -> QCoro::Task<bool> {
      // A function rather than a value, because the id must be read after the sign-in has changed
      // the session.
      auto userIdOf = []() -> QString {
        auto s = backend().currentSession();
        return s ? s->user.id : QString();
      };
      co_return co_await zanvo::signInAndAwaitData(std::move(signIn), userIdOf);
    };
    return a;
  }();
  return actions;
}

}  // namespace zanvo
