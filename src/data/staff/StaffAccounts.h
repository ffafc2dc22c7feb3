#pragma once
// The staff calls that only the backend can answer: creating a staff login, setting a staff
// member's password, and changing the signed-in user's own password. Nothing here touches
// the local database: a new staff row arrives by sync.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace zanvo {

// "create-staff-user" with `body` (see staff::createStaffBody). The login e-mail the answer
// names, or none when it names none. Failures are thrown as the backend client raised them.
QCoro::Task<std::optional<QString>> createStaffUser(QJsonObject body);

// "reset-staff-password" with `body` (see staff::resetPasswordBody); the answer is not read.
QCoro::Task<void> resetStaffPassword(QJsonObject body);

// Signs in again with `email` and the current password (a plain sign-in of the same user:
// the local data stays, the sync follows the new session), then sets the new password.
QCoro::Task<void> changeMyPassword(QString email, QString currentPassword, QString newPassword);

// The e-mail the signed-in session logs in with; none while signed out or when it has none.
std::optional<QString> sessionLoginEmail();

}  // namespace zanvo
