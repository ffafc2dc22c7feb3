#pragma once
// Signing out empties the local database, so it is refused while changes still wait to be
// uploaded. The dialogs belong to the screens; this holds the decisions and the steps.
#include "platform/db/LocalStore.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace zanvo {

// The fixed English texts of the two sign-out dialogs.
inline const char* const kLogOutTitle = "Log out?";
inline const char* const kLogOutText =
    "This removes the shop data from this device. Logging back in needs the internet. "
    "To step away for a while, use Lock instead.";
inline const char* const kNotSentYetTitle = "Not sent yet";
// "1 change on this device has not reached the server yet. ..." built from the count.
QString notSentYetText(qint64 pending);

// What the calling screen provides.
class SignOutView {
public:
  virtual ~SignOutView() = default;
  virtual bool mounted() const = 0;
  // "Log out?" with Cancel (false) and Log out (true); closed otherwise: nothing.
  virtual QCoro::Task<std::optional<bool>> confirmLogOut() = 0;
  // "Not sent yet" with the text and one OK button.
  virtual QCoro::Task<void> showNotSentYet(QString text) = 0;
  virtual void goToLogin() = 0;
};

struct SignOutDeps {
  std::function<qint64()> pendingCount;                // default: the upload queue of localStore()
  std::function<void()> clearAppLock;                  // the current user's app-lock data
  std::function<QCoro::Task<void>()> wipe;             // default: disconnect, clear and vacuum
  std::function<QCoro::Task<void>()> signOutBackend;   // default: backend().signOut()
  std::function<void()> restart;                       // ask the host to restart the program
  void fillMissing();
};

// Clears the app lock, empties the database, signs out of the backend and asks for a restart.
QCoro::Task<void> performSignOut(SignOutDeps deps);

// Refuses (with the "Not sent yet" dialog) while changes wait; else asks and signs out.
QCoro::Task<void> signOutSafely(SignOutView& view, SignOutDeps deps, std::function<void()> beforeSignOut = {});

}  // namespace zanvo
