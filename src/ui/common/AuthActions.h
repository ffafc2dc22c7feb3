#pragma once
// The account actions that views trigger (counting unsent changes, signing out, signing in),
// behind one hook so the root view can route them through the sync lifecycle and tests can
// replace them. Defaults work on the local store and the backend client directly.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QWidget;

namespace zanvo::ui {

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

// "n change(s) ... not reached the server yet" text of the refusal dialog.
QString notSentYetText(qint64 n);

// Signs out only when nothing waits in the upload queue: with unsent changes it explains and
// keeps everything; otherwise it asks "Log out?" and, on yes, runs `beforeSignOut` and the
// sign-out. `afterSignOut` runs when the sign-out finished and `anchor` still exists.
void signOutSafely(QWidget* anchor, std::function<void()> beforeSignOut = {}, std::function<void()> afterSignOut = {});

}  // namespace zanvo::ui
