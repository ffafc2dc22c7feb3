/*
 * Turns the backend's auth events into a chain of watched values. Each event recomputes the
 * session, the session's user id picks one row of the local users table, and live queries on that
 * row deliver the shop id and the row itself. Without a session both streams deliver null and open
 * no query. The watching helpers tie the calling provider to this chain, while the plain id getter
 * asks the client once.
 */
#include "data/shared/Session.h"

#include "data/shared/Store.h"

namespace zanvo {

using namespace state;

const StreamProvider<AuthStateChange> authStateChangesProvider{
    "authStateChangesProvider", [](Ref& ref, StreamSink<AuthStateChange> sink) {
      if (!hasBackend()) return;
      auto conn = QObject::connect(&backend(), &BackendClient::authStateChanged, &backend(),
                                   [sink](const AuthStateChange& change) { sink.data(change); });
      // The connection's slot holds this build's sink, so it is cut on dispose; otherwise events
      // would still reach a sink whose provider was rebuilt or released.
      ref.onDispose([conn] { QObject::disconnect(conn); });
    },
    keepAlive};

const Provider<std::optional<AuthSession>> currentSessionProvider{
    "currentSessionProvider", [](Ref& ref) -> std::optional<AuthSession> {
      // The event's value is ignored: watching it just forces a recompute, and the session is then
      // read from the client itself.
      ref.watch(authStateChangesProvider);
      if (!hasBackend()) return std::nullopt;
      return backend().currentSession();
    },
    keepAlive};

const StreamProvider<std::optional<QString>> currentShopIdProvider{
    "currentShopIdProvider", [](Ref& ref, StreamSink<std::optional<QString>> sink) {
      const auto& session = ref.watch(currentSessionProvider);
      if (!session) {
        sink.data(std::nullopt);
        return;
      }
      liveQuery<std::optional<QString>>(
          ref, sink, QStringLiteral("SELECT shop_id FROM users WHERE id = ? LIMIT 1"), {session->user.id},
          [](const Rows& rows) -> std::optional<QString> {
            // No row yet and a row with a NULL shop_id both come out as null.
            if (rows.empty()) return std::nullopt;
            return rows.front().textOrNull(QStringLiteral("shop_id"));
          });
    },
    keepAlive};

const StreamProvider<std::optional<QVariantMap>> currentUserRowProvider{
    "currentUserRowProvider", [](Ref& ref, StreamSink<std::optional<QVariantMap>> sink) {
      const auto& session = ref.watch(currentSessionProvider);
      if (!session) {
        sink.data(std::nullopt);
        return;
      }
      liveQuery<std::optional<QVariantMap>>(
          ref, sink,
          QStringLiteral("SELECT id, shop_id, role, full_name, is_active, deleted_at FROM users WHERE id = ? LIMIT 1"),
          {session->user.id}, [](const Rows& rows) -> std::optional<QVariantMap> {
            if (rows.empty()) return std::nullopt;
            return rows.front().toMap();
          });
    },
    keepAlive};

std::optional<QString> watchShopId(Ref& ref) {
  const auto& v = ref.watch(currentShopIdProvider);
  return v.hasValue() ? v.value() : std::nullopt;
}

std::optional<QVariantMap> watchUserRow(Ref& ref) {
  const auto& v = ref.watch(currentUserRowProvider);
  return v.hasValue() ? v.value() : std::nullopt;
}

// Follows the session and not the users row, so the id is known before that row has synced.
std::optional<QString> watchUserId(Ref& ref) {
  const auto& s = ref.watch(currentSessionProvider);
  if (!s) return std::nullopt;
  return s->user.id;
}

std::optional<QString> currentUserId() {
  if (!hasBackend()) return std::nullopt;
  auto s = backend().currentSession();
  if (!s) return std::nullopt;
  return s->user.id;
}

}  // namespace zanvo
