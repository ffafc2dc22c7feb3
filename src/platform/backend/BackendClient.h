#pragma once
// The hosted backend as the program sees it: password auth with a kept session and an
// auth-state stream, the data API (filtered reads, upsert/update/delete by id), remote
// procedures and edge functions. The HTTP implementation lives beside this interface;
// a placeholder stands in when the URL or key is unset. Every failure is thrown as one of
// the kinds in platform/errors/Errors.h.
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

struct AuthUser {
  QString id;
  QString email;
  QString phone;
  QJsonObject raw;  // the whole user object as the server sent it
};

struct AuthSession {
  QString accessToken;
  QString refreshToken;
  QString tokenType = QStringLiteral("bearer");
  qint64 expiresIn = 0;              // seconds
  std::optional<qint64> expiresAt;   // epoch seconds
  AuthUser user;
};

enum class AuthEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated };
QString authEventName(AuthEvent event);  // "signedIn", "tokenRefreshed", ...

// How long the access token has left and how long it lived when it came, in seconds.
struct TokenLife {
  qint64 secondsLeft = 0;
  qint64 lifetime = 0;  // 0: not known
};

struct AuthStateChange {
  AuthEvent event;
  std::optional<AuthSession> session;
};

// A data API read: GET /rest/v1/<table>?select=...&<filters>&order=...&limit=...&offset=...
struct Query {
  struct Filter {
    QString column;
    QString op;     // eq, neq, gt, gte, lt, lte, like, ilike, is, in
    QString value;  // for "in": a comma-joined list; for "is": null/true/false
  };
  QString select = QStringLiteral("*");
  std::vector<Filter> filters;
  QString orGroup;  // raw or=(...) expression built by the caller from its own constants
  QString order;    // e.g. "sold_at.desc.nullslast"
  std::optional<int> limit;
  std::optional<int> offset;

  Query& eq(const QString& c, const QString& v) { filters.push_back({c, "eq", v}); return *this; }
  Query& where(const QString& c, const QString& op, const QString& v) { filters.push_back({c, op, v}); return *this; }
  Query& in(const QString& c, const QStringList& vs);
  Query& orderBy(const QString& o) { order = o; return *this; }
  Query& limitTo(int n) { limit = n; return *this; }
  Query& offsetBy(int n) { offset = n; return *this; }
  // The query string (each value percent-encoded), without the leading "?".
  QString toQueryString() const;
};

class BackendClient : public QObject {
  Q_OBJECT
public:
  ~BackendClient() override = default;

  // False for the placeholder used when the backend is not configured.
  virtual bool isConfigured() const = 0;
  virtual QString url() const = 0;
  virtual QString anonKey() const = 0;

  virtual std::optional<AuthSession> currentSession() const = 0;
  bool hasSession() const { return currentSession().has_value(); }
  // The access token's life, none without a session or an expiry. Here: its expiry against
  // this machine's wall clock; the HTTP client counts the lifetime the server gave from the
  // moment the token arrived instead, so a till's clock set wrong does not matter.
  virtual std::optional<TokenLife> tokenLife() const;

  // `identifier` is an e-mail address, or a phone number when it holds no "@".
  virtual QCoro::Task<AuthSession> signInWithPassword(QString identifier, QString password) = 0;
  virtual QCoro::Task<std::optional<AuthSession>> refreshSession() = 0;
  virtual QCoro::Task<void> signOut() = 0;  // this device only
  virtual QCoro::Task<AuthUser> updatePassword(QString newPassword) = 0;

  virtual QCoro::Task<QJsonArray> select(QString table, Query query) = 0;
  virtual QCoro::Task<void> upsert(QString table, QJsonObject row) = 0;
  virtual QCoro::Task<void> update(QString table, QString id, QJsonObject values) = 0;
  virtual QCoro::Task<void> remove(QString table, QString id) = 0;
  virtual QCoro::Task<QJsonValue> rpc(QString name, QJsonObject args) = 0;
  virtual QCoro::Task<QJsonValue> invokeFunction(QString name, QJsonObject body) = 0;

signals:
  void authStateChanged(const zanvo::AuthStateChange& change);
};

// Stands in when SUPABASE_URL / SUPABASE_ANON_KEY are unset: never has a session, and every
// call fails as if the service could not be reached.
class PlaceholderBackendClient : public BackendClient {
  Q_OBJECT
public:
  PlaceholderBackendClient() = default;
  // `setting` names what keeps the backend off ("SUPABASE_URL", ".env" ...); every call then
  // fails with BackendNotConfiguredError saying so.
  PlaceholderBackendClient(QString setting, QString reason) : setting_(std::move(setting)), reason_(std::move(reason)) {}
  bool isConfigured() const override { return false; }
  QString url() const override { return QStringLiteral("https://placeholder.invalid"); }
  QString anonKey() const override { return QStringLiteral("placeholder-anon-key"); }
  std::optional<AuthSession> currentSession() const override { return std::nullopt; }
  QCoro::Task<AuthSession> signInWithPassword(QString, QString) override;
  QCoro::Task<std::optional<AuthSession>> refreshSession() override;
  QCoro::Task<void> signOut() override;
  QCoro::Task<AuthUser> updatePassword(QString) override;
  QCoro::Task<QJsonArray> select(QString, Query) override;
  QCoro::Task<void> upsert(QString, QJsonObject) override;
  QCoro::Task<void> update(QString, QString, QJsonObject) override;
  QCoro::Task<void> remove(QString, QString) override;
  QCoro::Task<QJsonValue> rpc(QString, QJsonObject) override;
  QCoro::Task<QJsonValue> invokeFunction(QString, QJsonObject) override;
private:
  [[noreturn]] void unreachable() const;
  QString setting_ = QStringLiteral("SUPABASE_URL / SUPABASE_ANON_KEY");
  QString reason_ = QStringLiteral("unset");
};

// The process-wide client, set once by start-up.
BackendClient& backend();
void setBackend(std::shared_ptr<BackendClient> client);
bool hasBackend();

}  // namespace zanvo

Q_DECLARE_METATYPE(zanvo::AuthStateChange)
