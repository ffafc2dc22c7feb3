/*
 * Decides and words what staff management needs: seats per role, display texts, form checks,
 * request bodies and failure messages. Nothing here sends a request or stores anything; callers
 * get a text, a JSON body or a plan to act on. Form checks return nothing when the value is
 * acceptable. Failures of a password change are tested for a wrong current password first, then
 * for connection trouble, and otherwise get the general description.
 */
#include "core/staff/StaffRules.h"

#include "core/auth/Password.h"
#include "core/input/PkIdentity.h"
#include "core/payments/PaymentFormRules.h"
#include "i18n/Strings.h"
#include "platform/errors/Errors.h"

namespace zanvo::staff {

// Without a default case a compiler can warn when a role is added to the enum; until it gets its
// own case, such a role ends up with no limit.
std::optional<int> seatLimit(AppRole role) {
  switch (role) {
    case AppRole::owner:
    case AppRole::admin:
    case AppRole::accountant:
      return 1;
    case AppRole::salesperson:
      break;
  }
  return std::nullopt;
}

QString roleTakenLine(AppRole role) { return t().staff.roleTaken({.role = roleLabel(role)}); }

// The fixed texts below read the same in every language.

QString staffDisplayName(const QString& fullName) {
  return fullName.isEmpty() ? QStringLiteral("(no name)") : fullName;
}

QString staffRoleLine(const QString& roleText, const std::optional<QString>& phone) {
  QString role = roleText.isEmpty() ? roleLabel(AppRole::salesperson) : roleText;
  // Indexing needs a first character, which is why an empty role was replaced by the salesperson
  // label above.
  role[0] = role[0].toUpper();
  if (phone && !phone->isEmpty()) role += QStringLiteral(" · ") + *phone;
  return role;
}

QString deleteConfirmBody(const QString& fullName) {
  return (fullName.isEmpty() ? t().staff.thisStaffMember : fullName) +
         QStringLiteral(" will no longer be able to log in and will disappear from this list. Their past sales stay "
                        "on record. This cannot be undone - if you just want to temporarily block them, use the "
                        "switch instead and cancel here.");
}

QString deletedMessage(const QString& fullName) {
  return (fullName.isEmpty() ? t().staff.staffMember : fullName) + QStringLiteral(" deleted");
}

QString addedAsStaffMessage(const QString& name) { return name + QStringLiteral(" added as staff"); }

QString credentialsTitle(const QString& name) { return name + QStringLiteral(" added"); }

std::optional<QString> staffNameError(const QString& name) {
  if (name.trimmed().isEmpty()) return t().staff.required;
  return std::nullopt;
}

std::optional<QString> staffPhoneError(const QString& phone) {
  // Whatever problem the check finds, the form shows this one sentence.
  if (pkMobileProblem(phone.trimmed())) return t().staff.phoneNeededToLogin;
  return std::nullopt;
}

std::optional<QString> staffPasswordError(const QString& password) {
  // The password is not trimmed, so blanks at either end count towards its length.
  if (password.size() < kMinPasswordLength) return t().staff.atLeastEightChars;
  return std::nullopt;
}

// Name and phone are tidied here, but the password is passed on exactly as typed. Nothing is
// validated, so the field checks belong before this call.
QJsonObject createStaffBody(const QString& name, const QString& phone, const QString& password, AppRole role) {
  return QJsonObject{{QStringLiteral("full_name"), name.trimmed()},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("phone"), normalizePkPhone(phone)},
                     {QStringLiteral("role"), roleName(role)}};
}

QJsonObject resetPasswordBody(const QString& userId, const QString& password) {
  return QJsonObject{{QStringLiteral("user_id"), userId}, {QStringLiteral("password"), password}};
}

std::optional<QString> createdLoginEmail(const QJsonValue& answer) {
  // An answer that is not an object reads as an empty one, so it ends like a missing email: no
  // value.
  const QJsonValue email = answer.toObject().value(QStringLiteral("email"));
  if (!email.isString()) return std::nullopt;
  return email.toString();
}

// The plan carries either an error text or the email to use, not both. The first failed check
// decides, so a short password that also differs from its confirmation is reported as too short.
PasswordChangePlan planPasswordChange(const QString& current, const QString& next, const QString& confirm,
                                      const std::optional<QString>& profileEmail,
                                      const std::optional<QString>& sessionEmail) {
  const auto& s = t().settings;
  if (next.size() < kMinPasswordLength) return {s.passwordTooShort, {}};
  if (next != confirm) return {s.passwordsDoNotMatch, {}};
  if (next == current) return {s.samePassword, {}};
  // A blank email counts as absent, so a profile email of only spaces falls back to the session's.
  const auto given = [](const std::optional<QString>& v) { return v && !v->trimmed().isEmpty(); };
  if (given(profileEmail)) return {std::nullopt, profileEmail->trimmed()};
  if (given(sessionEmail)) return {std::nullopt, sessionEmail->trimmed()};
  return {s.passwordChangeUnavailable, {}};
}

UserFacingError onlineCallFailure(const std::exception& error) {
  if (dynamic_cast<const SocketError*>(&error) || dynamic_cast<const HttpRequestError*>(&error) ||
      dynamic_cast<const TlsHandshakeError*>(&error) || dynamic_cast<const AuthConnectionError*>(&error)) {
    // Starts from the general description to keep its remaining fields, and replaces just the
    // message and the fate.
    UserFacingError e = describeForUser(error);
    e.message = t().common.error.offlineNotSaved;
    e.fate = WorkFate::notSaved;
    return e;
  }
  return describeForUser(error);
}

UserFacingError passwordChangeFailure(const std::exception& error) {
  if (auto* auth = dynamic_cast<const AuthError*>(&error)) {
    // A connection failure can also be an AuthError, so it is ruled out before the code and
    // message are read and goes on to onlineCallFailure. The message is a second way to recognise
    // a wrong password when the code differs.
    if (!dynamic_cast<const AuthConnectionError*>(auth) &&
        (auth->code() == QLatin1String("invalid_credentials") ||
         auth->message().toLower().contains(QLatin1String("invalid login credentials"))))
      return formRefusal(t().settings.currentPasswordWrong);
  }
  return onlineCallFailure(error);
}

}  // namespace zanvo::staff
