/*
 * Holds the parts of the backend layer that need no network: query strings for data reads, the
 * wall-clock token life, the placeholder client and the process-wide client slot. The first call
 * to backend() fills an empty slot with a placeholder, so callers get a client even before
 * setBackend().
 */
#include "platform/backend/BackendClient.h"
#include "platform/errors/Errors.h"

#include <QDateTime>
#include <QUrl>

namespace zanvo {

QString authEventName(AuthEvent event) {
  switch (event) {
    case AuthEvent::initialSession: return QStringLiteral("initialSession");
    case AuthEvent::signedIn: return QStringLiteral("signedIn");
    case AuthEvent::signedOut: return QStringLiteral("signedOut");
    case AuthEvent::tokenRefreshed: return QStringLiteral("tokenRefreshed");
    case AuthEvent::userUpdated: return QStringLiteral("userUpdated");
  }
  return QStringLiteral("unknown");
}

std::optional<TokenLife> BackendClient::tokenLife() const {
  const auto s = currentSession();
  if (!s || !s->expiresAt) return std::nullopt;
  // Negative once the token has expired: an expiry of 1000 read at 1030 gives -30. A negative
  // lifetime becomes 0, which stands for not known.
  return TokenLife{*s->expiresAt - QDateTime::currentSecsSinceEpoch(), std::max<qint64>(s->expiresIn, 0)};
}

Query& Query::in(const QString& c, const QStringList& vs) {
  QStringList quoted;
  // The quotes keep a comma inside a value from splitting it: a,b and c become ("a,b","c").
  for (const auto& v : vs) quoted << '"' + QString(v).replace('"', "\\\"") + '"';
  filters.push_back({c, "in", '(' + quoted.join(',') + ')'});
  return *this;
}

namespace {
QString enc(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }
}  // namespace

QString Query::toQueryString() const {
  QStringList parts;
  parts << "select=" + enc(select);
  // Operator and value are encoded as one piece: column id, eq and 5 give id=eq.5.
  for (const auto& f : filters) parts << enc(f.column) + '=' + enc(f.op + '.' + f.value);
  if (!orGroup.isEmpty()) parts << "or=" + enc(orGroup);
  if (!order.isEmpty()) parts << "order=" + enc(order);
  // Tests presence, not value, so a limit of 0 is still sent.
  if (limit) parts << "limit=" + QString::number(*limit);
  if (offset) parts << "offset=" + QString::number(*offset);
  return parts.join('&');
}

void PlaceholderBackendClient::unreachable() const {
  throw BackendNotConfiguredError("The backend is not configured (" + setting_ + ": " + reason_ + ")", setting_);
}

// The co_return is never reached but makes this a coroutine, so the error surfaces when the task
// is awaited, not at the call.
QCoro::Task<AuthSession> PlaceholderBackendClient::signInWithPassword(QString, QString) { unreachable(); co_return {}; }
// With no session there is nothing to refresh or end, so this and signOut succeed quietly.
QCoro::Task<std::optional<AuthSession>> PlaceholderBackendClient::refreshSession() { co_return std::nullopt; }
QCoro::Task<void> PlaceholderBackendClient::signOut() { co_return; }
QCoro::Task<AuthUser> PlaceholderBackendClient::updatePassword(QString) { unreachable(); co_return {}; }
QCoro::Task<QJsonArray> PlaceholderBackendClient::select(QString, Query) { unreachable(); co_return {}; }
QCoro::Task<void> PlaceholderBackendClient::upsert(QString, QJsonObject) { unreachable(); co_return; }
QCoro::Task<void> PlaceholderBackendClient::update(QString, QString, QJsonObject) { unreachable(); co_return; }
QCoro::Task<void> PlaceholderBackendClient::remove(QString, QString) { unreachable(); co_return; }
QCoro::Task<QJsonValue> PlaceholderBackendClient::rpc(QString, QJsonObject) { unreachable(); co_return {}; }
QCoro::Task<QJsonValue> PlaceholderBackendClient::invokeFunction(QString, QJsonObject) { unreachable(); co_return {}; }

namespace {
std::shared_ptr<BackendClient>& slot() {
  static std::shared_ptr<BackendClient> c;
  return c;
}
}  // namespace

BackendClient& backend() {
  // From here on hasBackend() is true, even though only a placeholder is installed.
  if (!slot()) slot() = std::make_shared<PlaceholderBackendClient>();
  return *slot();
}
// References handed out by backend() do not keep the old client alive: replacing it destroys it
// unless someone else shares ownership.
void setBackend(std::shared_ptr<BackendClient> client) { slot() = std::move(client); }
bool hasBackend() { return slot() != nullptr; }

}  // namespace zanvo
