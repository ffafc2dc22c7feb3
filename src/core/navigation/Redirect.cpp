/*
 * Decides whether a location may be shown or which one replaces it. The first check that applies
 * wins: splash, sign-in, account state, role, then deals. Until a user row arrives, the account
 * and role checks are skipped for a signed-in user.
 */
#include "core/navigation/Redirect.h"
#include "core/navigation/Location.h"
#include "core/navigation/Routes.h"

namespace zanvo::nav {

namespace P = routes::pattern;

std::optional<QString> redirectFor(const RedirectInput& in) {
  const QString& p = in.path;
  if (p == P::splash) return in.signedIn ? routes::home() : routes::login();
  const std::optional<Access> rule = in.routes ? accessFor(*in.routes, p) : std::nullopt;
  // A path under no declared route has no rule and counts as not public, so signed-out users go to
  // login.
  if (!in.signedIn && !(rule && rule->isPublic)) return routes::login();
  if (in.signedIn && p == P::login) return routes::home();
  if (!in.signedIn) return std::nullopt;

  if (in.userRow) {
    const GuardUserRow& row = *in.userRow;
    const AppRole role = roleFromString(row.role);
    const bool isOwner = row.role && *row.role == "owner";
    const bool active = row.isActive && *row.isActive == 1;
    // An owner is exempt from the active check but not from deletion.
    if (row.deleted || (!isOwner && !active)) {
      // Letting this page stand keeps a disabled user from being redirected to it endlessly.
      if (p == P::accountDisabled) return std::nullopt;
      return routes::accountDisabled();
    }
    if (role == AppRole::salesperson) {
      if (p == P::accountDisabled) return routes::newSale();
      if (rule && rule->salespersonBarred) return routes::newSale();
    } else if (role == AppRole::admin || role == AppRole::accountant) {
      if (p == P::accountDisabled) return routes::home();
      if (rule && !rule->permission.isEmpty()) {
        const bool allowed = in.hasPermission ? in.hasPermission(role, rule->permission) : false;
        if (!allowed) return routes::home();
      }
    } else if (role == AppRole::owner && p == P::accountDisabled) {
      return routes::home();
    }
  }

  if (!in.dealsAvailable && isAtOrUnder(p, P::deals)) return routes::home();
  return std::nullopt;
}

GuardUserRow guardRowFromValues(const QVariant& role, const QVariant& isActive, const QVariant& deletedAt) {
  GuardUserRow row;
  if (role.isValid() && !role.isNull()) row.role = role.toString();
  if (isActive.isValid() && !isActive.isNull()) {
    bool ok = false;
    const qint64 v = isActive.toLongLong(&ok);
    // A value that is not a number leaves isActive empty, which redirectFor treats as inactive.
    if (ok) row.isActive = v;
  }
  row.deleted = deletedAt.isValid() && !deletedAt.isNull();
  return row;
}

}  // namespace zanvo::nav
