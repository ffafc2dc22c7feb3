/*
 * Carries out staff account changes as awaited backend calls; the local database is not written
 * here, and a failed call's exception passes to whoever awaits the task.
 */
#include "data/staff/StaffAccounts.h"

#include "core/staff/StaffRules.h"
#include "platform/backend/BackendClient.h"

namespace zanvo {

// Plain coroutines over their own copies: they outlive a sheet closed while they wait.

QCoro::Task<std::optional<QString>> createStaffUser(QJsonObject body) {
  const QJsonValue answer = co_await backend().invokeFunction(QStringLiteral("create-staff-user"), body);
  co_return staff::createdLoginEmail(answer);
}

QCoro::Task<void> resetStaffPassword(QJsonObject body) {
  co_await backend().invokeFunction(QStringLiteral("reset-staff-password"), body);
}

QCoro::Task<void> changeMyPassword(QString email, QString currentPassword, QString newPassword) {
  // Signing in comes first to prove the current password: if it throws, the update below is not
  // sent.
  co_await backend().signInWithPassword(email, currentPassword);
  co_await backend().updatePassword(newPassword);
}

std::optional<QString> sessionLoginEmail() {
  if (!hasBackend()) return std::nullopt;
  const auto session = backend().currentSession();
  // An address of spaces alone counts as none.
  if (!session || session->user.email.trimmed().isEmpty()) return std::nullopt;
  return session->user.email.trimmed();
}

}  // namespace zanvo
