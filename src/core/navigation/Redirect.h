#pragma once
// The router's redirect guards as one pure function of their inputs, so every rule can be
// checked without a window. The router calls it for each location it is about to show.
#include "core/auth/Roles.h"
#include "core/navigation/RouteTable.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace zanvo::nav {

// The three columns of the signed-in user's `users` row that the guards read.
struct GuardUserRow {
  std::optional<QString> role;     // compared case-sensitively with the four role names
  std::optional<qint64> isActive;  // active exactly when 1
  bool deleted = false;            // `deleted_at` holds any value
};

struct RedirectInput {
  QString path;  // without the query
  bool signedIn = false;
  std::optional<GuardUserRow> userRow;  // none until the row has arrived
  bool dealsAvailable = true;
  // The routes whose access rules decide who may open a path: the program's declared routes,
  // or a test's own list.
  const RouteList* routes = &declaredRoutes();
  // roleHasPermission(role, permission key), the program's single permission table.
  std::function<bool(AppRole, const QString&)> hasPermission;
};

// The location to go to instead, or none to let the path stand.
std::optional<QString> redirectFor(const RedirectInput& in);

// Builds a guard row from the values of a users row map (keys "role", "is_active", "deleted_at").
GuardUserRow guardRowFromValues(const QVariant& role, const QVariant& isActive, const QVariant& deletedAt);

}  // namespace zanvo::nav
