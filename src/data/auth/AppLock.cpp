/*
 * Keeps one PIN record per user in the preferences and publishes its condition as AppLockState.
 * Setting a PIN writes salt and hash, locking sets a flag, and a check either clears the flag and
 * the failure record or counts a failure and may start a wait. These actions look up the current
 * user at the time of the call and work on that user's keys. createAppLock ties the lock to the
 * auth user stream, so its state is read again when the account changes.
 */
#include "data/auth/AppLock.h"

#include "platform/backend/BackendClient.h"

#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

namespace zanvo {

namespace applock {

QString saltKey(const QString& userId) { return QStringLiteral("lock_pin_salt_") + userId; }
QString hashKey(const QString& userId) { return QStringLiteral("lock_pin_hash_") + userId; }
QString lockedKey(const QString& userId) { return QStringLiteral("lock_is_locked_") + userId; }
QString failCountKey(const QString& userId) { return QStringLiteral("lock_fail_count_") + userId; }
QString waitUntilKey(const QString& userId) { return QStringLiteral("lock_wait_until_") + userId; }

bool isValidPin(const QString& pin) {
  // \z matches only at the very end, while $ would also accept a newline after the fourth digit.
  // [0-9] keeps out digits of other scripts.
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}\\z"));
  return pattern.match(pin).hasMatch();
}

// Differences are gathered over the full length, so the time taken does not tell where the first
// wrong byte is. Only a difference in length returns early.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace applock

QByteArray pbkdf2Sha256(const QString& pin, const QByteArray& salt) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, applock::kIterations,
                                            applock::kHashBytes);
}

// The fifth failure gives 30 s, the sixth 60 s, the eleventh 1,920 s, and from the twelfth on it
// stays at 3,600 s.
int lockoutSecondsFor(int failures) {
  if (failures < applock::kFreeTries) return 0;
  const int doublings = failures - applock::kFreeTries;
  // 30 * 2^7 already passes the cap, so stop shifting before it can overflow.
  if (doublings >= 7) return applock::kLongestWaitSeconds;
  return std::min(applock::kFirstWaitSeconds << doublings, applock::kLongestWaitSeconds);
}

namespace {

std::optional<QString> sessionUserId() {
  try {
    if (!hasBackend()) return std::nullopt;
    const auto session = backend().currentSession();
    if (!session || session->user.id.isEmpty()) return std::nullopt;
    return session->user.id;
  } catch (...) {
    return std::nullopt;  // a client that cannot be read counts as no user
  }
}

QByteArray systemRandomBytes(int n) {
  QByteArray out(n, '\0');
  for (int i = 0; i < n; ++i) out[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
  return out;
}

}  // namespace

// The state starts with loaded false, which keeps "not read yet" apart from "no PIN" until reload
// runs.
AppLock::AppLock(Deps deps) : Notifier(AppLockState{}), deps_(std::move(deps)) {
  if (!deps_.currentUserId) deps_.currentUserId = sessionUserId;
  if (!deps_.prefs) deps_.prefs = []() -> Preferences& { return preferences(); };
  if (!deps_.nowMs) deps_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  if (!deps_.randomBytes) deps_.randomBytes = systemRandomBytes;
}

std::optional<QString> AppLock::uid() const { return deps_.currentUserId(); }

void AppLock::reload(const std::optional<QString>& userId) {
  if (!userId) {
    setState({true, false, false});
    return;
  }
  Preferences& p = prefs();
  // The hash key alone decides whether a PIN exists. A missing locked flag reads as unlocked.
  setState({true, p.contains(applock::hashKey(*userId)), p.getBool(applock::lockedKey(*userId)).value_or(false)});
}

// Count and wait are removed together: a leftover count could make the next single wrong PIN start
// a wait at once.
void AppLock::forgetFailures(const QString& userId) {
  prefs().remove(applock::failCountKey(userId));
  prefs().remove(applock::waitUntilKey(userId));
}

void AppLock::setPin(const QString& pin) {
  const auto userId = uid();
  // Without a user, or with anything but four digits, the call does nothing and reports nothing.
  if (!userId || !applock::isValidPin(pin)) return;
  // Each new PIN gets its own salt, so the same PIN set twice gives different hashes.
  const QByteArray salt = deps_.randomBytes(applock::kSaltBytes);
  const QByteArray hash = pbkdf2Sha256(pin, salt);
  prefs().setString(applock::saltKey(*userId), QString::fromLatin1(salt.toBase64()));
  prefs().setString(applock::hashKey(*userId), QString::fromLatin1(hash.toBase64()));
  forgetFailures(*userId);
  setState({true, true, state().locked});
}

void AppLock::lock() {
  const auto userId = uid();
  // Without a stored hash verify can never return PinOk, so locking with no PIN would leave the
  // user shut out.
  if (!userId || !state().hasPin) return;
  prefs().setBool(applock::lockedKey(*userId), true);
  setState({true, true, true});
}

PinCheck AppLock::verify(const QString& pin) {
  const auto userId = uid();
  if (!userId) return PinWrong{0, 0};
  Preferences& p = prefs();
  const qint64 now = deps_.nowMs();
  const qint64 waitUntil = p.getInt(applock::waitUntilKey(*userId)).value_or(0);
  // An entry during a wait is turned away before any hashing, and neither counts as a failure nor
  // lengthens the wait. Adding 999 rounds up: 1,500 ms left gives 2 seconds.
  if (waitUntil > now) return PinMustWait{static_cast<int>((waitUntil - now + 999) / 1000)};

  const auto salt64 = p.getString(applock::saltKey(*userId));
  const auto hash64 = p.getString(applock::hashKey(*userId));
  // With nothing stored to compare, the answer is wrong but no failure is counted.
  if (!salt64 || !hash64) return PinWrong{0, 0};

  const QByteArray salt = QByteArray::fromBase64(salt64->toLatin1());
  const QByteArray stored = QByteArray::fromBase64(hash64->toLatin1());
  if (applock::constantTimeEquals(pbkdf2Sha256(pin, salt), stored)) {
    forgetFailures(*userId);
    p.setBool(applock::lockedKey(*userId), false);
    setState({true, true, false});
    return PinOk{};
  }

  // The count is kept in the preferences, so it survives a restart. Clamping the stored value
  // keeps the cast and the added 1 within int.
  const int failures = static_cast<int>(std::clamp<qint64>(p.getInt(applock::failCountKey(*userId)).value_or(0), 0, 1'000'000)) + 1;
  p.setInt(applock::failCountKey(*userId), failures);
  const int wait = lockoutSecondsFor(failures);
  // The end of the wait is stored as a clock time. The count is not reset when the wait is over,
  // so one more wrong PIN starts a longer one.
  if (wait > 0) p.setInt(applock::waitUntilKey(*userId), now + qint64(wait) * 1000);
  return PinWrong{std::max(applock::kFreeTries - failures, 0), wait};
}

void AppLock::clearForCurrentUser() {
  const auto userId = uid();
  if (!userId) return;
  Preferences& p = prefs();
  p.remove(applock::hashKey(*userId));
  p.remove(applock::saltKey(*userId));
  p.remove(applock::lockedKey(*userId));
  forgetFailures(*userId);
  setState({true, false, false});
}

// ----- providers -----

const state::StreamProvider<std::optional<QString>> authUserIdProvider{
    QStringLiteral("authUserIdProvider"),
    [](state::Ref& ref, state::StreamSink<std::optional<QString>> sink) {
      // The current user goes out first, so listeners need not wait for a sign-in or sign-out.
      // Without a backend this stays the only value.
      sink.data(sessionUserId());
      if (!hasBackend()) return;
      // Equal consecutive values are dropped by the stream node itself.
      auto connection = QObject::connect(&backend(), &BackendClient::authStateChanged, [sink](const AuthStateChange& change) {
        sink.data(change.session && !change.session->user.id.isEmpty() ? std::optional<QString>(change.session->user.id)
                                                                        : std::nullopt);
      });
      ref.onDispose([connection] { QObject::disconnect(connection); });
    },
    state::keepAlive};

std::unique_ptr<AppLock> createAppLock(state::Ref& ref, AppLock::Deps deps) {
  auto lock = std::make_unique<AppLock>(std::move(deps));
  AppLock* raw = lock.get();
  state::ProviderContainer* container = &ref.container();
  auto reloadFromStream = [raw, container] {
    const auto& value = container->read(authUserIdProvider);
    if (value.hasValue()) raw->reload(value.value());
  };
  // The callback holds a plain pointer to the lock, so the subscription is stored inside that same
  // lock.
  raw->userSubscription_ = container->listen(authUserIdProvider, reloadFromStream);
  // Takes the value that is already there. While the stream has none, the lock stays not loaded.
  reloadFromStream();
  return lock;
}

const state::NotifierProvider<AppLock> appLockProvider{QStringLiteral("appLockProvider"),
                                                       [](state::Ref& ref) { return createAppLock(ref); },
                                                       state::keepAlive};

}  // namespace zanvo
