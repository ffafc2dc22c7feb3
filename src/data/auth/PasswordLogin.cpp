#include "data/auth/PasswordLogin.h"

#include "data/shared/Clock.h"
#include "platform/backend/BackendClient.h"

#include <QJsonObject>
#include <QJsonValue>

namespace zanvo {

QCoro::Task<QString> resolveLoginEmail(QString identifier) {
  // Each call is its own statement awaited as a named task: no temporary of the call lives
  // inside the co_await expression.
  QCoro::Task<QJsonValue> resolving =
      backend().rpc(QStringLiteral("resolve_login_identity"), QJsonObject{{"p_identifier", identifier}});
  const QJsonValue answer = co_await std::move(resolving);
  co_return answer.isString() ? answer.toString().trimmed() : QString();
}

QCoro::Task<void> passwordSignIn(QString email, QString password) {
  co_await backend().signInWithPassword(email, password);
}

QCoro::Task<void> recordLastLogin() {
  const auto session = backend().currentSession();
  if (!session) co_return;
  QCoro::Task<void> recording =
      backend().update(QStringLiteral("users"), session->user.id, QJsonObject{{"last_login_at", nowTimestamp()}});
  co_await std::move(recording);
}

}  // namespace zanvo
