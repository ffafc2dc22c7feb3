/*
 * Carries out a log-out in an order that protects unsent changes: signOutSafely counts them, ends
 * with a dialog if one waits, and otherwise asks the user and leaves the wipe to performSignOut.
 */
#include "data/auth/SignOut.h"
#include "data/auth/SignIn.h"
#include "data/shared/Store.h"
#include "data/sync/SyncLifecycle.h"
#include "platform/backend/BackendClient.h"

namespace zanvo {

QString notSentYetText(qint64 n) {
  const bool one = n == 1;
  return QString::number(n) + " change" + (one ? "" : "s") + " on this device " + (one ? "has" : "have") +
         " not reached the server yet. Logging out now would delete " + (one ? "it" : "them") + " for good." +
         "\n\n" +
         "Connect to the internet and wait until the sync icon shows everything is sent, then log out. To step away "
         "now, use Lock instead - it keeps everything.";
}

void SignOutDeps::fillMissing() {
  if (!pendingCount) pendingCount = [] { return pendingUploadCount(); };
  if (!wipe) wipe = [] { return SyncLifecycle::instance().disconnectAndClearAndVacuum(); };
  if (!signOutBackend) signOutBackend = [] { return backend().signOut(); };
}

QCoro::Task<void> performSignOut(SignOutDeps deps) {
  deps.fillMissing();
  if (deps.clearAppLock) deps.clearAppLock();
  // The wipe comes before the backend sign-out, so if it throws, the backend session has not been
  // ended and no restart is asked for.
  co_await deps.wipe();
  co_await deps.signOutBackend();
  if (deps.restart) deps.restart();
}

QCoro::Task<void> signOutSafely(SignOutView& view, SignOutDeps deps, std::function<void()> beforeSignOut) {
  deps.fillMissing();
  const qint64 pending = deps.pendingCount();
  if (!view.mounted()) co_return;
  if (pending > 0) {
    co_await view.showNotSentYet(notSentYetText(pending));
    co_return;
  }
  const std::optional<bool> answer = co_await view.confirmLogOut();
  // A dialog closed without a choice gives no value, which counts as Cancel here. The screen may
  // also have gone while the dialog was open.
  if (answer != true || !view.mounted()) co_return;
  if (beforeSignOut) beforeSignOut();
  co_await performSignOut(deps);
  if (view.mounted()) view.goToLogin();
}

}  // namespace zanvo
