#pragma once
// A backend client for tests: a settable session, auth events on demand, and a record of every
// data write. Data calls fail as if offline unless a test scripts them (onSelect, onUpsert) or
// sets `offline` to false, where reads answer nothing and writes succeed.
#include "platform/backend/BackendClient.h"
#include "platform/errors/Errors.h"

#include <QJsonDocument>
#include <functional>
#include <vector>

namespace zanvo::test {

struct BackendCall {
  QString op;  // "upsert", "update", "remove"
  QString table;
  QString id;
  QJsonObject values;
};

class FakeBackend : public BackendClient {
public:
  std::optional<AuthSession> session;
  bool configured = true;
  bool offline = true;
  std::vector<BackendCall> calls;  // every write, in order, failed ones included
  int refreshCalls = 0;
  // The clock the token's life is judged by (seconds); unset: the wall clock.
  std::function<qint64()> nowSeconds;

  std::function<QCoro::Task<QJsonArray>(QString, Query)> onSelect;
  std::function<void(const QString& table, const QJsonObject& row)> onUpsert;
  std::function<QCoro::Task<AuthSession>(QString, QString)> onSignIn;
  // Scripted remote procedures and edge functions (name, arguments or body).
  std::function<QCoro::Task<QJsonValue>(QString, QJsonObject)> onRpc;
  std::function<QCoro::Task<QJsonValue>(QString, QJsonObject)> onFunction;
  std::function<std::optional<AuthSession>()> onRefresh;  // default: same session, new token and expiry
  // Return a non-null exception to make that write fail.
  std::function<std::exception_ptr(const BackendCall&)> failWith;

  bool isConfigured() const override { return configured; }
  QString url() const override { return "http://127.0.0.1:1"; }
  QString anonKey() const override { return "anon"; }
  std::optional<AuthSession> currentSession() const override { return session; }
  std::optional<TokenLife> tokenLife() const override {
    if (!nowSeconds) return BackendClient::tokenLife();
    if (!session || !session->expiresAt) return std::nullopt;
    return TokenLife{*session->expiresAt - nowSeconds(), session->expiresIn};
  }

  // Sets the session without telling anyone, as a session restored from disk.
  void signInAs(const QString& userId, qint64 expiresAt = 4102444800) {
    AuthSession s;
    s.accessToken = "token-" + userId;
    s.refreshToken = "refresh-" + userId;
    s.expiresAt = expiresAt;
    s.user.id = userId;
    session = s;
  }
  // Sets the session and announces the sign-in, as a fresh password sign-in does.
  void signInNow(const QString& userId) {
    signInAs(userId);
    emitEvent(AuthEvent::signedIn);
  }
  void signOutNow() {
    session.reset();
    emitEvent(AuthEvent::signedOut);
  }
  void emitEvent(AuthEvent e) { emit authStateChanged(AuthStateChange{e, session}); }

  QCoro::Task<AuthSession> signInWithPassword(QString identifier, QString password) override {
    if (onSignIn) co_return co_await onSignIn(identifier, password);
    if (!session) throw AuthError("Invalid login credentials", "invalid_credentials", 400);
    co_return *session;
  }
  QCoro::Task<std::optional<AuthSession>> refreshSession() override {
    ++refreshCalls;
    if (onRefresh) {
      session = onRefresh();
    } else if (session) {
      session->accessToken += "+";
      if (session->expiresAt) *session->expiresAt += 3600;
    }
    co_return session;
  }
  QCoro::Task<void> signOut() override {
    signOutNow();
    co_return;
  }
  QCoro::Task<AuthUser> updatePassword(QString) override { co_return session ? session->user : AuthUser{}; }

  QCoro::Task<QJsonArray> select(QString table, Query q) override {
    if (onSelect) co_return co_await onSelect(table, q);
    failIfOffline();
    co_return QJsonArray{};
  }
  QCoro::Task<void> upsert(QString table, QJsonObject row) override {
    record({"upsert", table, row.value("id").toString(), row});
    if (onUpsert) {
      onUpsert(table, row);
      co_return;
    }
    failIfOffline();
  }
  QCoro::Task<void> update(QString table, QString id, QJsonObject values) override {
    record({"update", table, id, values});
    failIfOffline();
    co_return;
  }
  QCoro::Task<void> remove(QString table, QString id) override {
    record({"remove", table, id, {}});
    failIfOffline();
    co_return;
  }
  QCoro::Task<QJsonValue> rpc(QString name, QJsonObject args) override {
    if (onRpc) co_return co_await onRpc(name, args);
    failIfOffline();
    co_return QJsonValue();
  }
  QCoro::Task<QJsonValue> invokeFunction(QString name, QJsonObject body) override {
    if (onFunction) co_return co_await onFunction(name, body);
    failIfOffline();
    co_return QJsonValue();
  }

private:
  void failIfOffline() const {
    if (offline) throw SocketError("offline");
  }
  void record(BackendCall c) {
    calls.push_back(c);
    if (failWith)
      if (auto e = failWith(c)) std::rethrow_exception(e);
  }
};

}  // namespace zanvo::test
