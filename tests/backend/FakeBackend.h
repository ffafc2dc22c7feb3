#pragma once
// An in-memory BackendClient for tests of code that talks to the backend: records every
// data call and fails those a test names.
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
  std::vector<BackendCall> calls;
  int refreshCalls = 0;
  std::function<std::optional<AuthSession>()> onRefresh;  // default: same session, new expiry
  // Return a non-null exception to make that call fail.
  std::function<std::exception_ptr(const BackendCall&)> failWith;
  std::function<QCoro::Task<AuthSession>(QString, QString)> onSignIn;

  bool isConfigured() const override { return true; }
  QString url() const override { return "http://127.0.0.1:1"; }
  QString anonKey() const override { return "anon"; }
  std::optional<AuthSession> currentSession() const override { return session; }

  QCoro::Task<AuthSession> signInWithPassword(QString identifier, QString password) override {
    if (onSignIn) co_return co_await onSignIn(identifier, password);
    AuthSession s;
    s.accessToken = "token";
    s.user.id = identifier;
    session = s;
    emit authStateChanged(AuthStateChange{AuthEvent::signedIn, session});
    co_return s;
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
    session.reset();
    emit authStateChanged(AuthStateChange{AuthEvent::signedOut, std::nullopt});
    co_return;
  }
  QCoro::Task<AuthUser> updatePassword(QString) override { co_return AuthUser{}; }
  QCoro::Task<QJsonArray> select(QString, Query) override { co_return QJsonArray{}; }
  QCoro::Task<void> upsert(QString table, QJsonObject row) override {
    record({"upsert", table, row.value("id").toString(), row});
    co_return;
  }
  QCoro::Task<void> update(QString table, QString id, QJsonObject values) override {
    record({"update", table, id, values});
    co_return;
  }
  QCoro::Task<void> remove(QString table, QString id) override {
    record({"remove", table, id, {}});
    co_return;
  }
  QCoro::Task<QJsonValue> rpc(QString, QJsonObject) override { co_return QJsonValue(); }
  QCoro::Task<QJsonValue> invokeFunction(QString, QJsonObject) override { co_return QJsonValue(); }

private:
  void record(BackendCall c) {
    calls.push_back(c);
    if (failWith)
      if (auto e = failWith(c)) std::rethrow_exception(e);
  }
};

}  // namespace zanvo::test
