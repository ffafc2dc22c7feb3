#pragma once
// The backend calls of the login screen: finding the account a phone number or shop code
// names, signing in with its password, and stamping the last sign-in time.
#include <QCoro/QCoroTask>
#include <QString>

namespace zanvo {

// The e-mail of the account `identifier` names; empty when none does.
QCoro::Task<QString> resolveLoginEmail(QString identifier);

// Signs in to the backend (a plain coroutine over its own copies, so it outlives the caller's
// closure while the sign-in still runs).
QCoro::Task<void> passwordSignIn(QString email, QString password);

// Writes the signed-in user's last_login_at; nothing without a session.
QCoro::Task<void> recordLastLogin();

}  // namespace zanvo
