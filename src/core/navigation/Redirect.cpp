#include "core/navigation/Redirect.h"
#include "core/navigation/Location.h"
#include "core/navigation/Routes.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace zanvo::nav {

namespace P = routes::pattern;

bool isPublicLocation(const QString& path) {
  static const QStringList pub = {P::login, P::signup, P::onboardingSetup, P::starterProducts};
  return pub.contains(path);
}

// Who may open what is kept here in one table rather than in the screens' declarations, so the
// whole access policy reads in one place; it names the places and keys by their typed names.
namespace {
const QStringList& salespersonBarred() {
  static const QStringList barred = {P::home,         P::stock,    P::reports,   P::udhari,   P::salespersons,
                                     P::morningRates, P::vendors,  P::customers, P::settings, P::sales,
                                     P::about,        P::rawItems, P::deals,     P::expenses};
  return barred;
}

const std::vector<std::pair<QString, QString>>& permissionMap() {
  static const std::vector<std::pair<QString, QString>> map = {
      {P::vendors, perm::vendorsManage},     {P::stockReceipts, perm::stockReceive},
      {P::stockAdjust, perm::stockReceive},  {P::stock, perm::productsManage},
      {P::salespersons, perm::usersManage},  {P::settings, perm::settingsManage},
      {P::profile, perm::salesViewOwn},      {P::newSale, perm::salesCreate},
      {P::checkout, perm::salesCreate},      {P::deals, perm::productsManage},
      {P::rawItems, perm::productsManage},   {P::morningRates, perm::productsManage},
      {P::customers, perm::customersManage}, {P::reports, perm::reportsViewAll},
      {P::expenses, perm::expensesManage},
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
  if (p == P::splash) return in.signedIn ? routes::home() : routes::login();
  if (!in.signedIn && !isPublicLocation(p)) return routes::login();
  if (in.signedIn && p == P::login) return routes::home();
  if (!in.signedIn) return std::nullopt;

  if (in.userRow) {
    const GuardUserRow& row = *in.userRow;
    const AppRole role = roleFromString(row.role);
    const bool isOwner = row.role && *row.role == "owner";
    const bool active = row.isActive && *row.isActive == 1;
    if (row.deleted || (!isOwner && !active)) {
      if (p == P::accountDisabled) return std::nullopt;
      return routes::accountDisabled();
    }
    if (role == AppRole::salesperson) {
      if (p == P::accountDisabled) return routes::newSale();
      if (p != P::profile) {
        for (const QString& prefix : salespersonBarred())
          if (isAtOrUnder(p, prefix)) return routes::newSale();
      }
    } else if (role == AppRole::admin || role == AppRole::accountant) {
      if (p == P::accountDisabled) return routes::home();
      if (const auto perm = permissionForPath(p)) {
        const bool allowed = in.hasPermission ? in.hasPermission(role, *perm) : false;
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
    if (ok) row.isActive = v;
  }
  row.deleted = deletedAt.isValid() && !deletedAt.isNull();
  return row;
}

}  // namespace zanvo::nav
