#pragma once
// The shop's staff (its `users` rows, the owner's own included) and the signed-in user's
// own profile.
#include "core/auth/Roles.h"
#include "platform/db/Row.h"
#include "platform/state/State.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

// A user of the shop as the staff screens list it. Only an is_active of 1 counts as active.
struct Salesperson {
  QString id;
  QString role = QStringLiteral("salesperson");
  QString fullName;
  std::optional<QString> phone;
  bool active = false;

  static Salesperson fromRow(const Row& row);
  bool operator==(const Salesperson&) const = default;
};

// The signed-in user's own row. A NULL is_active counts as active here.
struct UserProfile {
  QString id;
  QString role = QStringLiteral("salesperson");
  std::optional<QString> fullName;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> cnic;
  bool active = true;
  std::optional<QDateTime> lastLoginAt;
  std::optional<QDateTime> createdAt;

  static UserProfile fromRow(const Row& row);
  bool operator==(const UserProfile&) const = default;
};

// Live users of the current shop: active first, then inactive, then unknown; each by name
// without regard to case. Empty without a shop.
extern const state::StreamProvider<std::vector<Salesperson>> salespersonsProvider;
// The signed-in user's row (deleted or inactive rows too); null without a session or row.
extern const state::StreamProvider<std::optional<UserProfile>> myProfileProvider;

void setSalespersonActive(const QString& userId, bool active);
// Removes a user from the shop: inactive and archived, stamped with one time.
void deleteStaffPermanently(const QString& userId);
// Stores the name as given and the phone in canonical form. Callers validate first.
void updateMyProfile(const QString& fullName, const QString& phone, const QString& userId);
// The owner's edit of a staff member: name as given, the phone as 11 digits from "03", the
// role's stored name. Callers validate first.
void updateStaffMember(const QString& userId, const QString& fullName, const QString& phone, AppRole role);
// True when another live user of `userId`'s shop (inactive ones count, deleted ones do not)
// has the phone `typedPhone` gives in canonical form. The backend allows one live user per
// number, so such a change would be refused on upload and lost.
bool phoneUsedByAnotherUser(const QString& userId, const QString& typedPhone);

}  // namespace zanvo
