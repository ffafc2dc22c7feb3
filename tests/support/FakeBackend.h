#pragma once
// A backend client for tests: a settable session, auth events on demand, and data calls
// that fail as if offline unless a test scripts them.
#include "platform/backend/BackendClient.h"
#include "platform/errors/Errors.h"

#include <functional>

namespace zanvo::test {

class FakeBackend : public BackendClient {
  Q_OBJECT
public:
  std::optional<AuthSession> session;
  std::function<QCoro::Task<QJsonArray>(QString, Query)> onSelect;
  std::function<void(const QString& table, const QJsonObject& row)> onUpsert;

  bool isConfigured() const override { return true; }
  QString url() const override { return "http://fake.invalid"; }
  QString anonKey() const override { return "anon"; }
  std::optional<AuthSession> currentSession() const override { return session; }

  void signInAs(const QString& userId, qint64 expiresAt = 4102444800) {
    AuthSession s;
    s.accessToken = "token-" + userId;
    s.refreshToken = "refresh-" + userId;
    s.expiresAt = expiresAt;
    s.user.id = userId;
    session = s;
  }
  void emitEvent(AuthEvent e) { emit authStateChanged(AuthStateChange{e, session}); }

  QCoro::Task<AuthSession> signInWithPassword(QString, QString) override {
    if (!session) throw AuthError("Invalid login credentials", "invalid_credentials", 400);
    co_return *session;
  }
  QCoro::Task<std::optional<AuthSession>> refreshSession() override { co_return session; }
  QCoro::Task<void> signOut() override {
    session.reset();
    emitEvent(AuthEvent::signedOut);
    co_return;
  }
  QCoro::Task<AuthUser> updatePassword(QString) override { co_return session ? session->user : AuthUser{}; }
  QCoro::Task<QJsonArray> select(QString table, Query q) override {
    if (onSelect) co_return co_await onSelect(table, q);
    throw SocketError("offline");
  }
  QCoro::Task<void> upsert(QString table, QJsonObject row) override {
    if (!onUpsert) throw SocketError("offline");
    onUpsert(table, row);
    co_return;
  }
  QCoro::Task<void> update(QString, QString, QJsonObject) override { throw SocketError("offline"); co_return; }
  QCoro::Task<void> remove(QString, QString) override { throw SocketError("offline"); co_return; }
  QCoro::Task<QJsonValue> rpc(QString, QJsonObject) override { throw SocketError("offline"); co_return {}; }
  QCoro::Task<QJsonValue> invokeFunction(QString, QJsonObject) override { throw SocketError("offline"); co_return {}; }
};

}  // namespace zanvo::test
