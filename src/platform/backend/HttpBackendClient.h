#pragma once
// The backend client over HTTP: auth (/auth/v1), data API and procedures (/rest/v1) and edge
// functions (/functions/v1). It keeps the signed-in session in a file readable by the user
// alone, restores it at start, refreshes it before the access token expires and publishes
// auth-state events. Every failure becomes one of the kinds of platform/errors/Errors.h.
#include "platform/backend/BackendClient.h"
#include "platform/backend/SessionClock.h"
#include "platform/errors/Errors.h"
#include "platform/sync/RetryBackoff.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>
#include <functional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace zanvo {

class HttpBackendClient : public BackendClient {
  Q_OBJECT
public:
  struct Options {
    QString url;            // e.g. "https://abc.example.co" (no trailing slash needed)
    QString anonKey;
    QString sessionFile;    // empty: the session lives in memory only
    // Also a refresh's: an answer that is only late still carries the session, and a refresh
    // token presented again after the server's reuse interval would end it.
    int requestTimeoutMs = 30000;
    // How long the auth service takes a used refresh token back (its answer may have been lost).
    // A refresh token whose fate is unknown is presented again only this long after it first
    // went out, less a margin for the trip.
    int refreshReuseSeconds = 10;
    // Refresh this many seconds before the access token expires, or a third of its lifetime
    // ahead for shorter tokens.
    int refreshMarginSeconds = 90;
    // The wall clock, whole seconds since the epoch; tests pin it. Only a stored session is
    // judged by it (its arrival was in another run).
    std::function<qint64()> nowSeconds;
    // The clock the token's lifetime is counted on; null: the system's steady clock.
    SessionClock* clock = nullptr;
  };

  explicit HttpBackendClient(Options options, QObject* parent = nullptr);
  ~HttpBackendClient() override;

  // "<app support folder>/auth_session.json".
  static QString defaultSessionFile();

  bool isConfigured() const override { return true; }
  QString url() const override { return baseUrl_; }
  QString anonKey() const override { return options_.anonKey; }
  std::optional<AuthSession> currentSession() const override { return session_; }
  std::optional<TokenLife> tokenLife() const override;
  // Whether a refresh is on its way (tests).
  bool refreshInFlight() const { return refreshing_; }
  // Whether a failed refresh's next try is planned; a refresh asked for meanwhile waits for it.
  bool refreshRetryPlanned() const { return retryPlanned_; }

  QCoro::Task<AuthSession> signInWithPassword(QString identifier, QString password) override;
  QCoro::Task<std::optional<AuthSession>> refreshSession() override;
  QCoro::Task<void> signOut() override;
  QCoro::Task<AuthUser> updatePassword(QString newPassword) override;

  QCoro::Task<QJsonArray> select(QString table, Query query) override;
  QCoro::Task<void> upsert(QString table, QJsonObject row) override;
  QCoro::Task<void> update(QString table, QString id, QJsonObject values) override;
  QCoro::Task<void> remove(QString table, QString id) override;
  QCoro::Task<QJsonValue> rpc(QString name, QJsonObject args) override;
  QCoro::Task<QJsonValue> invokeFunction(QString name, QJsonObject body) override;

  // Session <-> JSON (the stored form; the same fields the auth service sends).
  static AuthSession sessionFromJson(const QJsonObject& o, qint64 now);
  static QJsonObject sessionToJson(const AuthSession& s);

  // Turns one error answer of each service into its error kind (exposed for tests).
  static AuthError authErrorFrom(int status, const QByteArray& body);
  static DataApiError dataErrorFrom(int status, const QByteArray& body);
  static EdgeFunctionError functionErrorFrom(int status, const QByteArray& body);

signals:
  void refreshFinished();

private:
  enum class Service { Auth, Data, Functions };
  struct Response {
    int status = 0;
    QByteArray body;
  };
  using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

  QCoro::Task<Response> send(Service service, QByteArray verb, QUrl url, QByteArray body, Headers headers,
                             int timeoutMs = 0);
  QCoro::Task<Response> sendData(QByteArray verb, QUrl url, QByteArray body, Headers headers);
  QCoro::Task<void> ensureFreshToken();
  // One refresh at a time for the whole client: starts one unless one is on its way or planned.
  void requestRefresh();
  QCoro::Task<void> runRefresh();
  // `unknown` is set when the answer may have been lost after the server took the token.
  QCoro::Task<std::optional<AuthSession>> doRefresh(QString refreshToken, qint64 sentAtMs, bool* unknown);
  // Whether the current refresh token may go out now (see refreshReuseSeconds).
  bool mayPresentRefreshToken() const;
  bool tokenLives() const;
  QUrl endpoint(const QString& path, const QString& query = {}) const;
  QString bearer() const;
  qint64 now() const;
  SessionClock& clock() const { return options_.clock ? *options_.clock : systemSessionClock(); }
  // `sentAtMs`: when the request that brought a new token went out (its lifetime counts from
  // then); none keeps the token's life as it was.
  void setSession(std::optional<AuthSession> session, std::optional<AuthEvent> event,
                  std::optional<qint64> sentAtMs = std::nullopt);
  void restoreSession();
  void persistSession();
  void scheduleRefresh();
  void scheduleRetry();
  void armRefresh(qint64 ms);
  void onRefreshTimer();

  Options options_;
  QString baseUrl_;
  QNetworkAccessManager* nam_ = nullptr;
  std::optional<AuthSession> session_;
  // The token's expiry on the session clock and the lifetime it came with (0: not known).
  std::optional<qint64> expiresAtMs_;
  qint64 lifetime_ = 0;
  std::unique_ptr<SessionTimer> refreshTimer_;
  // Pauses between refreshes that got no usable answer, shared by every caller (uploads, the
  // sync stream, the timer); never under a second.
  RetryBackoff refreshBackoff_{1000, 30000};
  bool refreshing_ = false;
  bool retryPlanned_ = false;
  int refreshWaiters_ = 0;
  quint64 refreshesDone_ = 0;
  // When the refresh token `unknownToken_` first went out without a known fate.
  std::optional<qint64> unknownSinceMs_;
  QString unknownToken_;
  bool refusedLogged_ = false;
  bool closing_ = false;  // being destroyed: no new request goes out
  std::optional<AuthSession> lastRefreshResult_;
  std::exception_ptr lastRefreshError_;
};

}  // namespace zanvo
