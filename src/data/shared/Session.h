#pragma once
// Who is signed in and which shop's data to show. The session comes from the backend's
// auth client; the shop and the role come from the signed-in user's own `users` row in the
// local database (it arrives by sync), never from the access token.
#include "data/shared/Store.h"
#include "platform/backend/BackendClient.h"
#include "platform/state/State.h"

#include <QVariantMap>
#include <type_traits>
#include <optional>

namespace zanvo {

// Each auth-state event of the backend client (sign-in, sign-out, refresh, user update).
extern const state::StreamProvider<AuthStateChange> authStateChangesProvider;
// The client's current session at the moment of the latest event; null when signed out.
extern const state::Provider<std::optional<AuthSession>> currentSessionProvider;
// shop_id of the signed-in user's row; null when signed out, until the row has arrived, or
// when the row's shop_id is NULL.
extern const state::StreamProvider<std::optional<QString>> currentShopIdProvider;
// The signed-in user's row: exactly id, shop_id, role, full_name, is_active, deleted_at.
extern const state::StreamProvider<std::optional<QVariantMap>> currentUserRowProvider;

// Readers treat loading and failure as "no value".
std::optional<QString> watchShopId(state::Ref& ref);
std::optional<QVariantMap> watchUserRow(state::Ref& ref);
// The signed-in user's id from the session (watched), or null.
std::optional<QString> watchUserId(state::Ref& ref);
// Without watching: for write operations that need the acting user.
std::optional<QString> currentUserId();

// The shop guard of every shop-scoped live query: without a current shop it delivers `empty`
// and runs no query (no shop's rows can show); with one it watches the statement `build`
// makes from the shop id, each result mapped by `map`.
template <class T>
void shopQuery(state::Ref& ref, state::StreamSink<T> sink, std::type_identity_t<T> empty,
               const std::function<SqlStatement(const QString& shopId)>& build,
               std::type_identity_t<std::function<T(const Rows&)>> map, const QStringList& extraTables = {}) {
  const auto shop = watchShopId(ref);
  if (!shop) {
    sink.data(std::move(empty));
    return;
  }
  const SqlStatement statement = build(*shop);
  liveQuery<T>(ref, sink, statement.sql, statement.args, std::move(map), extraTables);
}

// The same guard for a statement run on the store's read worker after each commit to one of
// `tables` (the tables the statement reads), its result applied on the UI thread. The first
// value comes after the provider is built: until then it is loading.
template <class T>
void workerShopQuery(state::Ref& ref, state::StreamSink<T> sink, std::type_identity_t<T> empty,
                     const QStringList& tables, const std::function<SqlStatement(const QString& shopId)>& build,
                     std::type_identity_t<std::function<T(const Rows&)>> map) {
  const auto shop = watchShopId(ref);
  if (!shop) {
    sink.data(std::move(empty));
    return;
  }
  liveWorkerQuery<T>(ref, sink, tables, [statement = build(*shop), map = std::move(map)]() {
    return std::function<T(SqlExecutor&)>(
        [statement, map](SqlExecutor& db) { return map(db.getAll(statement.sql, statement.args)); });
  });
}

// A shop-scoped list of models read with T::fromRow; `sql` takes the shop id as its one value.
template <class T>
state::StreamProvider<std::vector<T>> shopListProvider(const QString& name, const QString& sql) {
  return {name, [sql](state::Ref& ref, state::StreamSink<std::vector<T>> sink) {
            shopQuery(ref, sink, {}, [&sql](const QString& shop) { return SqlStatement{sql, {shop}}; }, &rowsAs<T>);
          }};
}

// A long list read the same way on the read worker (`tables`: what `sql` reads). Its rows are
// made, compared and in the end freed off the UI thread, so a re-run after a one-row change
// costs the UI thread only the row's signal; screens show loading until the first value.
template <class T>
state::StreamProvider<std::vector<T>> shopWorkerListProvider(const QString& name, const QString& sql,
                                                             const QStringList& tables) {
  return {name, [sql, tables](state::Ref& ref, state::StreamSink<std::vector<T>> sink) {
            workerShopQuery(ref, sink, {}, tables, [&sql](const QString& shop) { return SqlStatement{sql, {shop}}; },
                            &rowsAs<T>);
          }};
}

}  // namespace zanvo
