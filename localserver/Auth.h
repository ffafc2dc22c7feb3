#pragma once
// Accounts and tokens: salted PBKDF2 password hashes, HS256 access tokens signed with a
// secret kept in the data folder, opaque rotating refresh tokens (kept as hashes only) and
// sessions.
#include "RateLimiter.h"
#include "Store.h"
#include "core/auth/Password.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace zanvo::ls {

struct TokenClaims {
  QString sub;        // user id; empty for the anon key
  QString role;       // "anon" or "authenticated"
  QString sessionId;
  qint64 exp = 0;
};

// Why a presented token was not accepted.
enum class TokenProblem { None, Missing, Malformed, BadSignature, Expired, SessionGone };

// Password checks run a deliberately slow key derivation: unbounded, a flood of guesses would
// take every core and every request worker. At most `atOnce` run at once; a check past them
// waits a moment in one of two lines, and is refused when its line is full or the moment ends.
// An address that gave a wrong password in the last hour waits in the second line, which
// never takes the last free slot and goes after the first, so a right password from any other
// address gets through a flood of guesses.
class PasswordGate {
public:
  PasswordGate(int atOnce, int waitingPerLine, std::chrono::milliseconds maxWait);
  // One check's slot, given back when it goes.
  class Pass {
  public:
    explicit Pass(PasswordGate* gate) : gate_(gate) {}
    Pass(Pass&& o) noexcept : gate_(std::exchange(o.gate_, nullptr)) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    Pass& operator=(Pass&&) = delete;
    ~Pass();

  private:
    PasswordGate* gate_;
  };
  // A slot for a check from `source`; none when the server is too busy with checks.
  std::optional<Pass> enter(const QString& source);
  // A wrong password came from `source`: its next checks wait in the second line.
  void failed(const QString& source);

private:
  void leave();
  const int slots_;
  const int waitingPerLine_;
  const std::chrono::milliseconds maxWait_;
  RateLimiter failedLately_;  // addresses with a wrong password in the last hour
  std::mutex mu_;
  std::condition_variable cv_;
  int running_ = 0;
  int waiting_[2] = {0, 0};  // first line, second line
};

struct AuthOptions {
  int tokenTtlSeconds = 3600;
  // A refresh token presented again this soon after its first use answers the session's
  // current tokens (its answer may have been lost on the way); later, the reuse ends the
  // session, as a stolen token would be used.
  int refreshReuseSeconds = 10;
  qint64 refreshTtlSeconds = 30LL * 24 * 3600;  // a refresh token unused this long is dead
  int passwordRounds = 600000;                  // PBKDF2-HMAC-SHA256 rounds of new hashes
  int reauthSeconds = 300;  // a password change needs a sign-in of the session this recent
  int passwordChecks = 4;   // key derivations of password checks at once
  std::function<qint64()> now;  // epoch seconds; the system clock when empty
};

class Auth {
public:
  Auth(Store& store, AuthOptions options);
  // Loads or creates the secret and the anon key; brings older auth tables up to date.
  void init(const QString& dir);
  const QString& anonKey() const { return anonKey_; }
  int tokenTtl() const { return options_.tokenTtlSeconds; }
  qint64 now() const { return options_.now(); }

  // Checks signature, expiry and (for user tokens) that the session still exists.
  std::optional<TokenClaims> verify(const QString& token, TokenProblem* problem = nullptr);

  // Creates an auth user; throws ApiError on a duplicate e-mail or phone.
  QString createUser(const QString& email, const QString& phone, const QString& password);
  void setPassword(const QString& userId, const QString& password);
  // `upgrade`: a hash of fewer rounds than today's is made again from the right password.
  // Bounded with every other check (PasswordGate), the ones from `source` in its line: throws
  // the auth service's 429 when the server is too busy with checks to run this one.
  bool checkPassword(const QString& userId, const QString& password, bool upgrade = false, const QString& source = {});
  std::optional<QJsonObject> userById(const QString& userId);
  std::optional<QString> userIdByEmail(const QString& email);
  std::optional<QString> userIdByPhone(const QString& phone);

  // Session answers in the auth service's shape.
  QJsonObject newSession(const QString& userId, const QString& existingSession = {});
  std::optional<QJsonObject> refresh(const QString& refreshToken, QString* errorCode);
  void revokeSession(const QString& sessionId);
  // Ends every session of a user but `keep` (none when empty): their access and refresh
  // tokens stop at once.
  void revokeUserSessions(const QString& userId, const QString& keep = {});
  // The session of a token is still open (not signed out, not revoked).
  bool sessionLive(const QString& sessionId);
  // The session signed in with a password within the reauthentication window.
  bool recentlySignedIn(const QString& sessionId);

  QJsonObject userJson(const QJsonObject& authRow) const;

  // "03001234567" from "+923001234567", "923001234567", "0300-1234567" and the like.
  static QString normalizePhone(const QString& phone);
  // What the sign-in limits count a sign-in name as: an e-mail in lower case, a phone number
  // (or shop code) in its one written form, so each spelling of one number counts as it.
  static QString limitKey(const QString& identifier);

  // "pbkdf2_sha256$<rounds>$<hex>"; a bare hex hash is of the older 20,000 rounds.
  static QString hashPassword(const QString& password, const QByteArray& salt, int rounds);
  static int roundsOf(const QString& storedHash);
  // What the data file keeps of a refresh token.
  static QString refreshTokenHash(const QString& token);

private:
  QString sign(const QJsonObject& payload) const;
  void migrate();
  // A new refresh token of the session, stored as its hash; requires the db mutex.
  QString issueRefreshToken(const QString& sessionId, const QString& userId);
  QJsonObject sessionAnswer(const QString& userId, const QString& sessionId, const QString& refreshToken);

  Store& store_;
  AuthOptions options_;
  QByteArray secret_;
  QString anonKey_;
  PasswordGate gate_;
};

}  // namespace zanvo::ls
