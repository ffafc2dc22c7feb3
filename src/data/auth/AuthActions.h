#pragma once
// The account actions that views trigger (counting unsent changes, signing out, signing in),
// behind one hook so the root view can route them through the sync lifecycle and tests can
// replace them. Defaults work on the local store and the backend client.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace zanvo {

struct AuthActions {
  // Changes still waiting in the upload queue.
  std::function<qint64()> pendingUploadCount;
  // Clears the user's lock data, wipes the local database, signs out, restarts the program.
  std::function<QCoro::Task<void>()> performSignOut;
  // Wipes the local database, signs out of the backend and restarts (no unsent-changes check).
  std::function<QCoro::Task<void>()> wipeAndSignOut;
  // Wipes, signs in with `signIn`, connects, then waits (up to 45 s) for the user's row;
  // true when it arrived.
  std::function<QCoro::Task<bool>(std::function<QCoro::Task<void>()> signIn)> signInAndAwaitData;
};

AuthActions& authActions();


}  // namespace zanvo
