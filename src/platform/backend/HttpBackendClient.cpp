#include "platform/backend/HttpBackendClient.h"
#include "platform/backend/OriginRedirects.h"
#include "platform/errors/Errors.h"
#include "platform/log/Console.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>

namespace zanvo {

namespace {

QString enc(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

// Parses any JSON text, scalars included (QJsonDocument alone takes only objects and arrays).
std::optional<QJsonValue> parseJsonValue(const QByteArray& body) {
  if (body.trimmed().isEmpty()) return QJsonValue(QJsonValue::Null);
  QJsonParseError err{};
  const auto doc = QJsonDocument::fromJson("[" + body + "]", &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) return std::nullopt;
  return doc.array().at(0);
}

QJsonObject parseObject(const QByteArray& body) {
  const auto v = parseJsonValue(body);
  return v && v->isObject() ? v->toObject() : QJsonObject();
}

QString firstText(const QJsonObject& o, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    const auto v = o.value(QLatin1String(k));
    if (v.isString() && !v.toString().isEmpty()) return v.toString();
  }
  return {};
}

// A short, printable form of a body that was not the expected JSON (never a whole page).
QString bodySnippet(const QByteArray& body) {
  QString s = QString::fromUtf8(body.left(300)).simplified();
  return s;
}

AuthUser userFromJson(const QJsonObject& u) {
  AuthUser user;
  user.id = u.value("id").toString();
  user.email = u.value("email").toString();
  user.phone = u.value("phone").toString();
  user.raw = u;
  return user;
}

std::vector<std::pair<QByteArray, QByteArray>> preferHeader(const char* value) {
  return {{QByteArrayLiteral("Prefer"), QByteArray(value)}};
}

struct ReplyDeleter {
  void operator()(QNetworkReply* r) const { if (r) r->deleteLater(); }
};

}  // namespace

HttpBackendClient::HttpBackendClient(Options options, QObject* parent) : options_(std::move(options)) {
  if (parent) setParent(parent);
  baseUrl_ = options_.url.trimmed();
  while (baseUrl_.endsWith('/')) baseUrl_.chop(1);
  nam_ = new QNetworkAccessManager(this);
  restoreSession();
}

HttpBackendClient::~HttpBackendClient() {
  // Requests still out end now, with an error: the coroutines awaiting them (an upload, a
  // refresh) finish instead of waiting forever on replies that go with this client. Whatever
  // they try next is refused at once (`closing_`).
  closing_ = true;
  refreshTimer_.reset();
  // A reply that already failed is ending by itself: aborting it would fail it a second time.
  for (QNetworkReply* reply : nam_->findChildren<QNetworkReply*>())
    if (reply->isRunning() && reply->error() == QNetworkReply::NoError) reply->abort();
  // Those waiting for a planned refresh would wait for ever.
  if (retryPlanned_ && refreshWaiters_ > 0) {
    retryPlanned_ = false;
    lastRefreshResult_.reset();
    lastRefreshError_ = std::make_exception_ptr(AuthConnectionError("The connection to the server was closed"));
    ++refreshesDone_;
    emit refreshFinished();
  }
}

QString HttpBackendClient::defaultSessionFile() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/auth_session.json";
}

qint64 HttpBackendClient::now() const {
  return options_.nowSeconds ? options_.nowSeconds() : QDateTime::currentSecsSinceEpoch();
}

QUrl HttpBackendClient::endpoint(const QString& path, const QString& query) const {
  QString s = baseUrl_ + path;
  if (!query.isEmpty()) s += '?' + query;
  return QUrl::fromEncoded(s.toUtf8(), QUrl::StrictMode);
}

QString HttpBackendClient::bearer() const {
  return session_ ? session_->accessToken : options_.anonKey;
}

// ---------------------------------------------------------------- session keeping

AuthSession HttpBackendClient::sessionFromJson(const QJsonObject& o, qint64 nowSecs) {
  AuthSession s;
  s.accessToken = o.value("access_token").toString();
  s.refreshToken = o.value("refresh_token").toString();
  if (o.contains("token_type")) s.tokenType = o.value("token_type").toString();
  s.expiresIn = o.value("expires_in").toInteger();
  if (o.value("expires_at").isDouble()) s.expiresAt = o.value("expires_at").toInteger();
  else if (s.expiresIn > 0) s.expiresAt = nowSecs + s.expiresIn;
  s.user = userFromJson(o.value("user").toObject());
  return s;
}

QJsonObject HttpBackendClient::sessionToJson(const AuthSession& s) {
  QJsonObject o;
  o["access_token"] = s.accessToken;
  o["refresh_token"] = s.refreshToken;
  o["token_type"] = s.tokenType;
  o["expires_in"] = s.expiresIn;
  if (s.expiresAt) o["expires_at"] = *s.expiresAt;
  QJsonObject user = s.user.raw;
  user["id"] = s.user.id;
  if (!s.user.email.isEmpty()) user["email"] = s.user.email;
  if (!s.user.phone.isEmpty()) user["phone"] = s.user.phone;
  o["user"] = user;
  return o;
}

void HttpBackendClient::restoreSession() {
  const QString path = options_.sessionFile;
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  QFile f(path);
  // A file left readable by others is tightened before it is read.
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (f.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) f.setPermissions(ownerOnly);
  if (!f.open(QIODevice::ReadOnly)) {
    qWarning("Auth: stored session could not be read");
    return;
  }
  const auto o = parseObject(f.readAll());
  const auto s = sessionFromJson(o, now());
  if (s.accessToken.isEmpty() || s.refreshToken.isEmpty() || s.user.id.isEmpty()) {
    qWarning("Auth: stored session is not usable - ignoring it");
    return;
  }
  session_ = s;
  // Its arrival was in another run: the wall clock is all there is to go by, but the token
  // never counts as longer-lived than the lifetime it came with.
  qint64 left = s.expiresAt ? *s.expiresAt - now() : s.expiresIn;
  if (s.expiresIn > 0) left = std::min(left, s.expiresIn);
  left = std::max<qint64>(left, 0);
  if (s.expiresAt || s.expiresIn > 0) expiresAtMs_ = clock().nowMs() + left * 1000;
  lifetime_ = s.expiresIn > 0 ? s.expiresIn : left;
  scheduleRefresh();
  // Listeners attach after construction; they get the restored state on the next turn.
  QTimer::singleShot(0, this, [this] { emit authStateChanged(AuthStateChange{AuthEvent::initialSession, session_}); });
}

void HttpBackendClient::persistSession() {
  const QString path = options_.sessionFile;
  if (path.isEmpty()) return;
  if (!session_) {
    QFile::remove(path);
    return;
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    qWarning("Auth: session could not be saved");
    return;
  }
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(QJsonDocument(sessionToJson(*session_)).toJson(QJsonDocument::Compact));
  if (!f.commit()) qWarning("Auth: session could not be saved");
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void HttpBackendClient::setSession(std::optional<AuthSession> session, std::optional<AuthEvent> event,
                                   std::optional<qint64> sentAtMs) {
  session_ = std::move(session);
  if (!session_) {
    expiresAtMs_.reset();
    lifetime_ = 0;
  } else if (sentAtMs) {
    // The lifetime the server gave, counted from when the request went out: the server's
    // expiry time is on its clock, which the till's may be a day away from.
    qint64 life = session_->expiresIn;
    if (life <= 0 && session_->expiresAt) life = std::max<qint64>(*session_->expiresAt - now(), 0);
    if (life > 0 || session_->expiresAt) expiresAtMs_ = *sentAtMs + life * 1000;
    else expiresAtMs_.reset();
    lifetime_ = std::max<qint64>(life, 0);
  }
  persistSession();
  scheduleRefresh();
  if (event) emit authStateChanged(AuthStateChange{*event, session_});
}

std::optional<TokenLife> HttpBackendClient::tokenLife() const {
  if (!session_ || !expiresAtMs_) return std::nullopt;
  const qint64 leftMs = *expiresAtMs_ - clock().nowMs();
  // Whole seconds, rounded down: a token with 59.5 s left has 59.
  return TokenLife{leftMs >= 0 ? leftMs / 1000 : -((-leftMs + 999) / 1000), lifetime_};
}

void HttpBackendClient::armRefresh(qint64 ms) {
  refreshTimer_ = clock().after(std::clamp<qint64>(ms, 0, 24LL * 3600 * 1000), [this] { onRefreshTimer(); });
}

void HttpBackendClient::scheduleRefresh() {
  refreshTimer_.reset();
  refreshBackoff_.reset();
  if (retryPlanned_) {
    // The session changed meanwhile (signed out, or in again): whoever waits for the planned
    // refresh gets the session as it is now.
    retryPlanned_ = false;
    lastRefreshError_ = nullptr;
    lastRefreshResult_ = session_;
    ++refreshesDone_;
    emit refreshFinished();
  }
  if (!session_ || session_->refreshToken != unknownToken_) {
    unknownSinceMs_.reset();
    unknownToken_.clear();
  }
  if (!session_ || !expiresAtMs_ || lifetime_ <= 0) return;
  // A fixed margin would refresh a token shorter than it over and over: short tokens are
  // refreshed a third of their lifetime ahead, so each lives at least two thirds of it.
  const qint64 leadMs = std::min<qint64>(qint64(options_.refreshMarginSeconds) * 1000, lifetime_ * 1000 / 3);
  armRefresh(*expiresAtMs_ - leadMs - clock().nowMs());
}

bool HttpBackendClient::tokenLives() const { return !expiresAtMs_ || *expiresAtMs_ > clock().nowMs(); }

namespace {
// A refresh token presented again must reach the server inside its reuse interval.
constexpr qint64 kReuseTripMarginMs = 2000;
// After a failure, however many ask, the auth service hears at most one refresh a second.
constexpr qint64 kMinRefreshSpacingMs = 1000;
}  // namespace

bool HttpBackendClient::mayPresentRefreshToken() const {
  if (!session_) return false;
  if (!unknownSinceMs_ || unknownToken_ != session_->refreshToken) return true;
  // The server may have taken it: it gives the session back only inside its reuse interval, and
  // ends the session after that. Once the access token is dead there is nothing left to lose.
  return clock().nowMs() - *unknownSinceMs_ < qint64(options_.refreshReuseSeconds) * 1000 - kReuseTripMarginMs ||
         !tokenLives();
}

void HttpBackendClient::scheduleRetry() {
  if (!session_ || closing_) return;
  const qint64 now = clock().nowMs();
  qint64 pause = std::max<qint64>(kMinRefreshSpacingMs, refreshBackoff_.nextDelayMs());
  if (unknownSinceMs_ && unknownToken_ == session_->refreshToken) {
    // The server may have taken the refresh token: present it again while it still gives the
    // session back, or else keep the token in hand until it runs out.
    const qint64 left = *unknownSinceMs_ + qint64(options_.refreshReuseSeconds) * 1000 - kReuseTripMarginMs - now;
    if (left >= kMinRefreshSpacingMs) {
      pause = std::min(pause, left);
    } else if (tokenLives()) {
      armRefresh(expiresAtMs_ ? *expiresAtMs_ - now : 0);
      return;
    }
  }
  retryPlanned_ = true;
  armRefresh(pause);
}

void HttpBackendClient::onRefreshTimer() {
  refreshTimer_.reset();
  const bool planned = std::exchange(retryPlanned_, false);
  requestRefresh();
  if (planned && !refreshing_ && !retryPlanned_) {
    // The planned try could not go out: those waiting for it learn why.
    if (!lastRefreshError_)
      lastRefreshError_ = std::make_exception_ptr(AuthConnectionError("The session could not be refreshed"));
    lastRefreshResult_.reset();
    ++refreshesDone_;
    emit refreshFinished();
  }
}

void HttpBackendClient::requestRefresh() {
  if (!session_ || closing_ || refreshing_ || retryPlanned_) return;
  if (!mayPresentRefreshToken()) {
    // Kept until the access token runs out, then presented once more (scheduleRetry).
    if (expiresAtMs_) armRefresh(*expiresAtMs_ - clock().nowMs());
    return;
  }
  runRefresh();
}

QCoro::Task<void> HttpBackendClient::runRefresh() {
  refreshing_ = true;
  const QString token = session_->refreshToken;
  const qint64 sentAt = clock().nowMs();
  bool unknown = false;
  std::optional<AuthSession> result;
  std::exception_ptr error;
  try {
    result = co_await doRefresh(token, sentAt, &unknown);
  } catch (...) {
    error = std::current_exception();
  }
  refreshing_ = false;
  if (unknown && session_ && session_->refreshToken == token && unknownToken_ != token) {
    unknownSinceMs_ = sentAt;
    unknownToken_ = token;
  }
  lastRefreshResult_ = std::move(result);
  lastRefreshError_ = error;
  // No usable answer (none at all, a cut one, a server fault), but the session goes on: only
  // a refusal of the refresh token ends it (doRefresh).
  if (error) scheduleRetry();
  ++refreshesDone_;
  emit refreshFinished();
}

// ---------------------------------------------------------------- transport

QCoro::Task<HttpBackendClient::Response> HttpBackendClient::send(Service service, QByteArray verb, QUrl url,
                                                                  QByteArray body, Headers headers, int timeoutMs) {
  if (closing_) {
    const QString what = QStringLiteral("The connection to the server was closed");
    if (service == Service::Auth) throw AuthConnectionError(what);
    throw SocketError(what);
  }
  QNetworkRequest req(url);
  req.setRawHeader("apikey", options_.anonKey.toUtf8());
  req.setRawHeader("Authorization", "Bearer " + bearer().toUtf8());
  req.setRawHeader("Accept", "application/json");
  if (!body.isEmpty() || verb != "GET") req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  for (const auto& [k, v] : headers) req.setRawHeader(k, v);
  req.setTransferTimeout(timeoutMs > 0 ? std::min(timeoutMs, options_.requestTimeoutMs) : options_.requestTimeoutMs);
  keepRedirectsInOrigin(req);  // the key, the token and a password never go to another host

  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(nam_->sendCustomRequest(req, verb, body));
  co_await reply.get();
  if (const auto redirect = unfollowedRedirect(*reply)) {
    if (service == Service::Auth) throw AuthConnectionError(*redirect);
    throw HttpRequestError(*redirect);
  }

  Response r;
  const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  r.body = reply->readAll();
  if (statusAttr.isValid() && statusAttr.toInt() > 0) {
    r.status = statusAttr.toInt();
    co_return r;
  }
  // No HTTP answer at all.
  const auto err = reply->error();
  const QString what = reply->errorString();
  if (err == QNetworkReply::TimeoutError || err == QNetworkReply::OperationCanceledError)
    throw TimeoutError("The request to " + url.host() + " timed out");
  if (err == QNetworkReply::SslHandshakeFailedError) throw TlsHandshakeError(what);
  QString refused;
  if (err == QNetworkReply::ConnectionRefusedError) {
    refused = url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    // Said once per run: the loops retry, and the console would fill with the same line.
    if (!refusedLogged_) {
      refusedLogged_ = true;
      consoleLine("⚠ Nothing answers at " + refused + " (SUPABASE_URL in .env): check the address and port, "
                  "and that the server is running");
    }
  }
  if (service == Service::Auth) throw AuthConnectionError(what, refused);
  throw SocketError(what, 0, refused);
}

QCoro::Task<void> HttpBackendClient::ensureFreshToken() {
  const auto life = tokenLife();
  if (!life || life->secondsLeft > 10) co_return;
  // A refresh that failed is tried again on its own plan: meanwhile the request goes out with
  // the token in hand, and waits for that try only if the token is refused.
  if (retryPlanned_ || (!refreshing_ && !mayPresentRefreshToken())) co_return;
  try {
    co_await refreshSession();
  } catch (const std::exception&) {
    // The request goes out with the old token; its own refusal tells the caller.
  }
}

QCoro::Task<HttpBackendClient::Response> HttpBackendClient::sendData(QByteArray verb, QUrl url, QByteArray body,
                                                                      Headers headers) {
  const bool hadSession = session_.has_value();
  co_await ensureFreshToken();
  // A session that ended on the way (its refresh was refused) must not turn this call into
  // one made with the anon key: the caller meant to act as the user.
  if (hadSession && !session_) throw AuthError("The session ended - sign in again", "session_not_found", 401);
  const QString sentWith = bearer();
  Response r = co_await send(Service::Data, verb, url, body, headers);
  if (r.status == 401 && session_) {
    // The token was refused (revoked, a password reset, a clock ahead of ours): ask for a new
    // one once. A refused refresh ends the session, so the caller learns to sign in again
    // rather than going on with a token that will never work. A token that was replaced while
    // the request was out is not refreshed again: the request goes once more with the new one.
    if (session_->accessToken == sentWith) {
      try {
        co_await refreshSession();
      } catch (const std::exception&) {
      }
    }
    if (!session_) throw AuthError("The session ended - sign in again", "session_not_found", 401);
    if (session_->accessToken != sentWith) r = co_await send(Service::Data, verb, url, body, headers);
  }
  if (r.status < 200 || r.status >= 300) throw dataErrorFrom(r.status, r.body);
  co_return r;
}

// ---------------------------------------------------------------- error answers

AuthError HttpBackendClient::authErrorFrom(int status, const QByteArray& body) {
  const auto o = parseObject(body);
  QString code = firstText(o, {"error_code", "error"});
  QString msg = firstText(o, {"msg", "error_description", "message"});
  if (msg.isEmpty()) msg = body.isEmpty() ? QStringLiteral("Auth request failed with HTTP %1").arg(status) : bodySnippet(body);
  return AuthError(msg, code, status);
}

DataApiError HttpBackendClient::dataErrorFrom(int status, const QByteArray& body) {
  const auto o = parseObject(body);
  QString msg = firstText(o, {"message", "msg", "error"});
  if (msg.isEmpty()) msg = body.isEmpty() ? QStringLiteral("Request failed with HTTP %1").arg(status) : bodySnippet(body);
  const auto detailsV = o.value("details");
  QString details = detailsV.isString() ? detailsV.toString()
                    : detailsV.isNull() || detailsV.isUndefined() ? QString()
                    : QString::fromUtf8(QJsonDocument(detailsV.toObject()).toJson(QJsonDocument::Compact));
  QString code = o.value("code").isString() ? o.value("code").toString()
                 : o.value("code").isDouble() ? QString::number(o.value("code").toInteger()) : QString();
  return DataApiError(msg, code, status, details, o.value("hint").toString());
}

EdgeFunctionError HttpBackendClient::functionErrorFrom(int status, const QByteArray& body) {
  const auto v = parseJsonValue(body);
  QJsonValue details = v ? *v : QJsonValue(QString::fromUtf8(body));
  QString msg;
  if (details.isObject()) msg = firstText(details.toObject(), {"error", "message", "msg"});
  if (msg.isEmpty()) msg = QStringLiteral("Edge Function returned a non-2xx status code");
  return EdgeFunctionError(msg, status, details);
}

// ---------------------------------------------------------------- auth

QCoro::Task<AuthSession> HttpBackendClient::signInWithPassword(QString identifier, QString password) {
  QJsonObject body;
  const QString id = identifier.trimmed();
  if (id.contains('@')) body["email"] = id;
  else body["phone"] = id;
  body["password"] = password;
  const auto url = endpoint("/auth/v1/token", "grant_type=password");
  const qint64 sentAt = clock().nowMs();
  Response r = co_await send(Service::Auth, "POST", url, QJsonDocument(body).toJson(QJsonDocument::Compact), {});
  if (r.status != 200) throw authErrorFrom(r.status, r.body);
  AuthSession s = sessionFromJson(parseObject(r.body), now());
  if (s.accessToken.isEmpty()) throw AuthError("The sign-in answer held no session", "unexpected_response", r.status);
  setSession(s, AuthEvent::signedIn, sentAt);
  co_return s;
}

QCoro::Task<std::optional<AuthSession>> HttpBackendClient::refreshSession() {
  if (!session_) co_return std::nullopt;
  if (closing_) throw AuthConnectionError("The connection to the server was closed");
  // One refresh at a time for the whole client (a refresh token may be used only once), and
  // after a failure one plan for the next try: whoever asks meanwhile shares it.
  const quint64 seen = refreshesDone_;
  requestRefresh();
  if (refreshesDone_ == seen) {
    if (!refreshing_ && !retryPlanned_) {
      // The last refresh token's answer was lost and the server's reuse interval is over: it is
      // kept until the access token runs out.
      if (lastRefreshError_) std::rethrow_exception(lastRefreshError_);
      throw AuthConnectionError("The last refresh got no answer - the session is kept until its token runs out");
    }
    ++refreshWaiters_;
    co_await qCoro(this, &HttpBackendClient::refreshFinished);
    --refreshWaiters_;
  }
  if (lastRefreshError_) std::rethrow_exception(lastRefreshError_);
  co_return lastRefreshResult_;
}

QCoro::Task<std::optional<AuthSession>> HttpBackendClient::doRefresh(QString refreshToken, qint64 sentAt, bool* unknown) {
  QJsonObject body{{"refresh_token", refreshToken}};
  const auto url = endpoint("/auth/v1/token", "grant_type=refresh_token");
  Response r;
  try {
    // The data requests' own limit: a late answer still carries the session.
    r = co_await send(Service::Auth, "POST", url, QJsonDocument(body).toJson(QJsonDocument::Compact), {});
  } catch (const AuthConnectionError& e) {
    *unknown = e.refusedAddress().isEmpty();  // a refused connection carried nothing
    throw;
  } catch (...) {
    *unknown = true;
    throw;
  }
  // The session may have ended or changed hands while the request was out.
  const bool current = session_ && session_->refreshToken == refreshToken;
  if (r.status != 200) {
    // A gateway's time-out or bad-gateway page may come after the server did the refresh.
    *unknown = r.status == 502 || r.status == 504;
    auto err = authErrorFrom(r.status, r.body);
    // The server refused the refresh token, in words (a whole error answer, not a cut one or a
    // proxy's page): the session is over on this device too.
    const auto o = parseObject(r.body);
    const bool refused = r.status >= 400 && r.status < 500 && r.status != 408 && r.status != 429 &&
                         !firstText(o, {"error_code", "error"}).isEmpty();
    if (refused && current) setSession(std::nullopt, AuthEvent::signedOut);
    throw err;
  }
  AuthSession s = sessionFromJson(parseObject(r.body), now());
  // A 200 whose body does not hold a session was cut on the way.
  if (s.accessToken.isEmpty()) {
    *unknown = true;
    throw AuthConnectionError("The refresh answer was cut short");
  }
  if (!current) co_return session_;
  if (s.user.id.isEmpty()) s.user = session_->user;
  setSession(s, AuthEvent::tokenRefreshed, sentAt);
  co_return s;
}

QCoro::Task<void> HttpBackendClient::signOut() {
  if (!session_) co_return;
  try {
    Response r = co_await send(Service::Auth, "POST", endpoint("/auth/v1/logout", "scope=local"), {}, {});
    if (r.status >= 300 && r.status != 401 && r.status != 403 && r.status != 404)
      qWarning("Auth: server sign-out answered HTTP %d; signing out on this device anyway", r.status);
  } catch (const std::exception& e) {
    // The device forgets the session even offline; the server lets it expire.
    qWarning("Auth: server sign-out failed (%s); signing out on this device anyway", e.what());
  }
  setSession(std::nullopt, AuthEvent::signedOut);
}

QCoro::Task<AuthUser> HttpBackendClient::updatePassword(QString newPassword) {
  if (!session_) throw AuthError("Not signed in", "session_not_found", 401);
  co_await ensureFreshToken();
  QJsonObject body{{"password", newPassword}};
  Response r = co_await send(Service::Auth, "PUT", endpoint("/auth/v1/user"), QJsonDocument(body).toJson(QJsonDocument::Compact), {});
  if (r.status != 200) throw authErrorFrom(r.status, r.body);
  AuthUser user = userFromJson(parseObject(r.body));
  if (session_) {
    AuthSession s = *session_;
    if (!user.id.isEmpty()) s.user = user;
    setSession(s, AuthEvent::userUpdated);
  }
  co_return user;
}

// ---------------------------------------------------------------- data API

QCoro::Task<QJsonArray> HttpBackendClient::select(QString table, Query query) {
  Response r = co_await sendData("GET", endpoint("/rest/v1/" + enc(table), query.toQueryString()), {}, {});
  const auto v = parseJsonValue(r.body);
  if (!v) throw DataApiError("The data service answered with text that is not JSON: " + bodySnippet(r.body), "", r.status);
  if (v->isArray()) co_return v->toArray();
  if (v->isObject()) co_return QJsonArray{v->toObject()};
  co_return QJsonArray{};
}

QCoro::Task<void> HttpBackendClient::upsert(QString table, QJsonObject row) {
  co_await sendData("POST", endpoint("/rest/v1/" + enc(table)), QJsonDocument(row).toJson(QJsonDocument::Compact),
                    preferHeader("resolution=merge-duplicates,return=minimal"));
}

QCoro::Task<void> HttpBackendClient::update(QString table, QString id, QJsonObject values) {
  co_await sendData("PATCH", endpoint("/rest/v1/" + enc(table), "id=" + enc("eq." + id)),
                    QJsonDocument(values).toJson(QJsonDocument::Compact), preferHeader("return=minimal"));
}

QCoro::Task<void> HttpBackendClient::remove(QString table, QString id) {
  co_await sendData("DELETE", endpoint("/rest/v1/" + enc(table), "id=" + enc("eq." + id)), {}, preferHeader("return=minimal"));
}

QCoro::Task<QJsonValue> HttpBackendClient::rpc(QString name, QJsonObject args) {
  Response r = co_await sendData("POST", endpoint("/rest/v1/rpc/" + enc(name)), QJsonDocument(args).toJson(QJsonDocument::Compact), {});
  const auto v = parseJsonValue(r.body);
  if (!v) throw DataApiError("The procedure answered with text that is not JSON: " + bodySnippet(r.body), "", r.status);
  co_return *v;
}

QCoro::Task<QJsonValue> HttpBackendClient::invokeFunction(QString name, QJsonObject body) {
  co_await ensureFreshToken();
  Response r = co_await send(Service::Functions, "POST", endpoint("/functions/v1/" + enc(name)),
                             QJsonDocument(body).toJson(QJsonDocument::Compact), {});
  if (r.status < 200 || r.status >= 300) throw functionErrorFrom(r.status, r.body);
  const auto v = parseJsonValue(r.body);
  co_return v ? *v : QJsonValue(QString::fromUtf8(r.body));
}

}  // namespace zanvo
