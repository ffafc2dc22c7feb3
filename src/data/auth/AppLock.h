#pragma once
// The data side of the app lock: a per-user four-digit PIN kept as a salted PBKDF2 hash in the
// device preferences, the locked flag, and a growing wait after repeated wrong PINs. Nothing
// of it is synced. All calls run on the UI thread; a check takes one 20,000-round hash.
#include "platform/prefs/Preferences.h"
#include "platform/state/State.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace zanvo {

struct AppLockState {
  bool loaded = false;  // the current user's lock data has been read
  bool hasPin = false;
  bool locked = false;
  bool operator==(const AppLockState&) const = default;
};

struct PinOk {
  bool operator==(const PinOk&) const = default;
};
struct PinWrong {
  int triesLeft = 0;    // wrong entries left before a wait starts
  int waitSeconds = 0;  // the wait that starts now (0: none)
  bool operator==(const PinWrong&) const = default;
};
struct PinMustWait {
  int seconds = 0;  // whole seconds left, rounded up; the PIN was not checked
  bool operator==(const PinMustWait&) const = default;
};
using PinCheck = std::variant<PinOk, PinWrong, PinMustWait>;

namespace applock {
inline constexpr int kSaltBytes = 16;
inline constexpr int kIterations = 20000;
inline constexpr int kHashBytes = 32;
inline constexpr int kFreeTries = 5;        // the fifth wrong PIN in a row starts the first wait
inline constexpr int kFirstWaitSeconds = 30;
inline constexpr int kLongestWaitSeconds = 3600;

QString saltKey(const QString& userId);      // "lock_pin_salt_" + id
QString hashKey(const QString& userId);      // "lock_pin_hash_" + id
QString lockedKey(const QString& userId);    // "lock_is_locked_" + id
QString failCountKey(const QString& userId); // "lock_fail_count_" + id
QString waitUntilKey(const QString& userId); // "lock_wait_until_" + id

bool isValidPin(const QString& pin);  // exactly four ASCII digits
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);
}  // namespace applock

// PBKDF2-HMAC-SHA-256 of the PIN's UTF-8 bytes, 20,000 rounds, 32 bytes.
QByteArray pbkdf2Sha256(const QString& pin, const QByteArray& salt);

// 0 below five failures; then 30 s doubling per failure, at most 3,600 s.
int lockoutSecondsFor(int failures);

class AppLock : public state::Notifier<AppLockState> {
public:
  struct Deps {
    // The signed-in user's id at the moment of the call (nothing without a session).
    std::function<std::optional<QString>()> currentUserId;
    std::function<Preferences&()> prefs;
    std::function<qint64()> nowMs;                 // milliseconds since the epoch
    std::function<QByteArray(int)> randomBytes;    // from a secure generator
  };
  // Missing dependencies fall back to the program's: backend session, device preferences,
  // the system clock and QRandomGenerator::system().
  explicit AppLock(Deps deps = {});

  // Reads the lock data of `userId` (no user: loaded, no PIN, unlocked).
  void reload(const std::optional<QString>& userId);

  void setPin(const QString& pin);
  void lock();
  PinCheck verify(const QString& pin);
  void clearForCurrentUser();

private:
  Preferences& prefs() const { return deps_.prefs(); }
  std::optional<QString> uid() const;
  void forgetFailures(const QString& userId);

  Deps deps_;
  state::Subscription userSubscription_;
  friend std::unique_ptr<AppLock> createAppLock(state::Ref& ref, Deps deps);
};

// Builds the lock for a container and keeps it following `authUserIdProvider` (tests pass
// their own clock, random source and user id).
std::unique_ptr<AppLock> createAppLock(state::Ref& ref, AppLock::Deps deps = {});

// The auth user id that the lock follows: the current one at once, then one value per change
// of the signed-in user (a refresh of the same user's session gives nothing new).
extern const state::StreamProvider<std::optional<QString>> authUserIdProvider;

// Alive for the whole run; reloads whenever the auth user id changes.
extern const state::NotifierProvider<AppLock> appLockProvider;

}  // namespace zanvo
