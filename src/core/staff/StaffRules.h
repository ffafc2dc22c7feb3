#pragma once
// The rules of staff accounts that need no screen: how many active users a role may have in
// one shop (the seat rule) and the role choices it leaves, the field messages of the add and
// edit sheets, the bodies sent to the staff functions of the backend, the texts of a staff
// row, and the checks of a password change.
#include "core/auth/Roles.h"
#include "core/errors/UserFacingError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <exception>
#include <optional>
#include <vector>

namespace zanvo::staff {

// The largest number of active users of `role` in one shop; none for no limit (salesperson).
std::optional<int> seatLimit(AppRole role);

// True when one more active user may hold `role`: fewer active members of that role than its
// seats, leaving out `excludeUserId` (the user being edited). Only active members take a seat;
// a role text that names no role counts as salesperson. `Member` has `id`, `role` (text) and
// `active`.
template <class Member>
bool roleHasFreeSeat(AppRole role, const std::vector<Member>& staff,
                     const std::optional<QString>& excludeUserId = std::nullopt) {
  const std::optional<int> seats = seatLimit(role);
  if (!seats) return true;
  int taken = 0;
  for (const Member& m : staff) {
    if (!m.active || roleFromString(m.role) != role) continue;
    if (excludeUserId && m.id == *excludeUserId) continue;
    ++taken;
  }
  return taken < *seats;
}

struct RoleChoice {
  AppRole role;
  QString label;  // "Admin", or "Admin (seat taken)" when not enabled
  bool enabled;
  bool operator==(const RoleChoice&) const = default;
};

// The roles a sheet offers, admin, accountant and salesperson in that order (never owner),
// each enabled while it has a free seat; `keep` (the edited user's current role) is always
// enabled and never marked.
template <class Member>
std::vector<RoleChoice> roleChoices(const std::vector<Member>& staff,
                                    const std::optional<QString>& excludeUserId = std::nullopt,
                                    std::optional<AppRole> keep = std::nullopt) {
  std::vector<RoleChoice> out;
  for (AppRole role : {AppRole::admin, AppRole::accountant, AppRole::salesperson}) {
    const bool enabled = (keep && *keep == role) || roleHasFreeSeat(role, staff, excludeUserId);
    out.push_back({role, enabled ? roleLabel(role) : roleLabel(role) + QStringLiteral(" (seat taken)"), enabled});
  }
  return out;
}

// "This shop already has an active Admin. ..." under the role field while the chosen role
// has no free seat.
QString roleTakenLine(AppRole role);

// ----- a staff row -----
// The name, or "(no name)" for an empty one.
QString staffDisplayName(const QString& fullName);
// "Salesperson · 03001234567": the stored role text with its first character in upper case
// (an empty text reads as the salesperson it counts as), then the phone as stored.
QString staffRoleLine(const QString& roleText, const std::optional<QString>& phone);
// The delete dialog's text and the snack bar after deleting.
QString deleteConfirmBody(const QString& fullName);
QString deletedMessage(const QString& fullName);
// After adding: the snack bar when the answer names no login, and the hand-over dialog's title.
QString addedAsStaffMessage(const QString& name);
QString credentialsTitle(const QString& name);

// ----- the add and edit sheets -----
std::optional<QString> staffNameError(const QString& name);
// Any fault of a required mobile number gives the one sentence telling why it is needed.
std::optional<QString> staffPhoneError(const QString& phone);
// Fewer than 8 characters, counted as typed (spaces too).
std::optional<QString> staffPasswordError(const QString& password);

// "create-staff-user": the trimmed name, the password as typed, the phone as 11 digits from
// "03" and the role's stored name.
QJsonObject createStaffBody(const QString& name, const QString& phone, const QString& password, AppRole role);
// "reset-staff-password": the user and the new password as typed.
QJsonObject resetPasswordBody(const QString& userId, const QString& password);
// The login e-mail a successful creation names; none for any other answer.
std::optional<QString> createdLoginEmail(const QJsonValue& answer);

// ----- changing one's own password -----
struct PasswordChangePlan {
  std::optional<QString> problem;  // the first failing check, shown and nothing sent
  QString email;                   // the sign-in e-mail to re-authenticate with
};
// The checks in order: at least 8 characters, new and confirm equal, new differs from the
// current one; then the e-mail to sign in with again: the profile's, else the session's own
// login e-mail (staff and owners who gave none have only that one). With neither the
// password cannot be changed here, and the plan says so.
PasswordChangePlan planPasswordChange(const QString& current, const QString& next, const QString& confirm,
                                      const std::optional<QString>& profileEmail,
                                      const std::optional<QString>& sessionEmail);
// What a failed call of the backend's staff functions tells the owner. These calls are not
// queued on the device, so a connection failure says plainly that nothing changed (the
// general offline text promises a later sync); everything else is `describeForUser`.
UserFacingError onlineCallFailure(const std::exception& error);

// What the sheet shows for a failed re-authentication or update: a refused current password
// gets its own sentence, anything else the general explanation.
UserFacingError passwordChangeFailure(const std::exception& error);

}  // namespace zanvo::staff
