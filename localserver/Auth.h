#pragma once
// Accounts and tokens: salted PBKDF2 password hashes, HS256 access tokens signed with a
// secret kept in the data folder, opaque single-use refresh tokens and sessions.
#include "Store.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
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

class Auth {
public:
  Auth(Store& store, int tokenTtlSeconds) : store_(store), ttl_(tokenTtlSeconds) {}
  void init(const QString& dir);  // loads or creates the secret and the anon key
  const QString& anonKey() const { return anonKey_; }
  int tokenTtl() const { return ttl_; }

  // Checks signature, expiry and (for user tokens) that the session still exists.
  std::optional<TokenClaims> verify(const QString& token, TokenProblem* problem = nullptr);

  // Creates an auth user; throws ApiError on a duplicate e-mail or phone.
  QString createUser(const QString& email, const QString& phone, const QString& password);
  void setPassword(const QString& userId, const QString& password);
  bool checkPassword(const QString& userId, const QString& password);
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

  QJsonObject userJson(const QJsonObject& authRow) const;

  // "03001234567" from "+923001234567", "923001234567", "0300-1234567" and the like.
  static QString normalizePhone(const QString& phone);

private:
  QString sign(const QJsonObject& payload) const;
  static QString hashPassword(const QString& password, const QByteArray& salt);

  Store& store_;
  int ttl_;
  QByteArray secret_;
  QString anonKey_;
};

}  // namespace zanvo::ls
