#include "core/navigation/Redirect.h"
#include "core/navigation/Location.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace zanvo::nav {

bool isPublicLocation(const QString& path) {
  static const QStringList pub = {"/login", "/onboarding/signup", "/onboarding/setup", "/onboarding/products"};
  return pub.contains(path);
}

namespace {
const QStringList& salespersonBarred() {
  static const QStringList barred = {"/home", "/stock", "/reports", "/udhari", "/salespersons", "/morning-rates", "/vendors",
                                     "/customers", "/settings", "/sales", "/about", "/raw-items", "/deals", "/expenses"};
  return barred;
}

const std::vector<std::pair<QString, QString>>& permissionMap() {
  static const std::vector<std::pair<QString, QString>> map = {
      {"/vendors", "vendors.manage"},       {"/stock/receipts", "stock.receive"}, {"/stock/adjust", "stock.receive"},
      {"/stock", "products.manage"},        {"/salespersons", "users.manage"},    {"/settings", "settings.manage"},
      {"/settings/profile", "sales.view_own"}, {"/sale/new", "sales.create"},     {"/sale/checkout", "sales.create"},
      {"/deals", "products.manage"},        {"/raw-items", "products.manage"},    {"/morning-rates", "products.manage"},
      {"/customers", "customers.manage"},   {"/reports", "reports.view_all"},     {"/expenses", "expenses.manage"},
  };
  return map;
}
}  // namespace

std::optional<QString> permissionForPath(const QString& path) {
  const std::pair<QString, QString>* best = nullptr;
  for (const auto& entry : permissionMap()) {
    if (!isAtOrUnder(path, entry.first)) continue;
    if (!best || entry.first.size() > best->first.size()) best = &entry;
  }
  if (!best) return std::nullopt;
  return best->second;
}

std::optional<QString> redirectFor(const RedirectInput& in) {
  const QString& p = in.path;
  if (p == "/") return in.signedIn ? QString("/home") : QString("/login");
  if (!in.signedIn && !isPublicLocation(p)) return QString("/login");
  if (in.signedIn && p == "/login") return QString("/home");
  if (!in.signedIn) return std::nullopt;

  if (in.userRow) {
    const GuardUserRow& row = *in.userRow;
    const AppRole role = roleFromString(row.role);
    const bool isOwner = row.role && *row.role == "owner";
    const bool active = row.isActive && *row.isActive == 1;
    if (row.deleted || (!isOwner && !active)) {
      if (p == "/account-disabled") return std::nullopt;
      return QString("/account-disabled");
    }
    if (role == AppRole::salesperson) {
      if (p == "/account-disabled") return QString("/sale/new");
      if (p != "/settings/profile") {
        for (const QString& prefix : salespersonBarred())
          if (isAtOrUnder(p, prefix)) return QString("/sale/new");
      }
    } else if (role == AppRole::admin || role == AppRole::accountant) {
      if (p == "/account-disabled") return QString("/home");
      if (const auto perm = permissionForPath(p)) {
        const bool allowed = in.hasPermission ? in.hasPermission(role, *perm) : false;
        if (!allowed) return QString("/home");
      }
    } else if (role == AppRole::owner && p == "/account-disabled") {
      return QString("/home");
    }
  }

  if (!in.dealsAvailable && isAtOrUnder(p, "/deals")) return QString("/home");
  return std::nullopt;
}

GuardUserRow guardRowFromValues(const QVariant& role, const QVariant& isActive, const QVariant& deletedAt) {
  GuardUserRow row;
  if (role.isValid() && !role.isNull()) row.role = role.toString();
  if (isActive.isValid() && !isActive.isNull()) {
    bool ok = false;
    const qint64 v = isActive.toLongLong(&ok);
    if (ok) row.isActive = v;
  }
  row.deleted = deletedAt.isValid() && !deletedAt.isNull();
  return row;
}

}  // namespace zanvo::nav
