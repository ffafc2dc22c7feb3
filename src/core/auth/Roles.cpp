/*
 * Maps stored role texts to roles and back, and answers permission questions from one table of
 * role bits. A check looks up the key's mask in a hash built from that table on first use, then
 * tests the role's bit in it. Every fallback ends at salesperson, so an unknown text or role value
 * gains no other role's rights.
 */
#include "core/auth/Roles.h"

#include <QHash>

namespace zanvo {

AppRole roleFromString(const std::optional<QString>& text) {
  if (!text) return AppRole::salesperson;
  return roleFromString(*text);
}

// The comparison is case-sensitive, so "Owner" gives salesperson; the labels from roleLabel
// therefore cannot be read back here.
AppRole roleFromString(const QString& t) {
  if (t == QLatin1String("owner")) return AppRole::owner;
  if (t == QLatin1String("admin")) return AppRole::admin;
  if (t == QLatin1String("accountant")) return AppRole::accountant;
  return AppRole::salesperson;
}

QString roleName(AppRole role) {
  switch (role) {
    case AppRole::owner: return QStringLiteral("owner");
    case AppRole::admin: return QStringLiteral("admin");
    case AppRole::accountant: return QStringLiteral("accountant");
    case AppRole::salesperson: break;
  }
  return QStringLiteral("salesperson");
}

QString roleLabel(AppRole role) {
  switch (role) {
    case AppRole::owner: return QStringLiteral("Owner");
    case AppRole::admin: return QStringLiteral("Admin");
    case AppRole::accountant: return QStringLiteral("Accountant");
    case AppRole::salesperson: break;
  }
  return QStringLiteral("Salesperson");
}

namespace {
// Bits: owner, admin, accountant, salesperson.
constexpr int O = 1, A = 2, C = 4, S = 8;
struct PermissionRow {
  const char* key;
  int roles;
};
// Each mask is the sum of its roles' bits: O | A | C is 1 + 2 + 4 = 7, and a salesperson's 8
// shares no bit with it, so the check fails. No role inherits from another; even the owner needs
// its bit in a row.
constexpr PermissionRow kTable[] = {
    {perm::salesCreate, O | A | S},    {perm::salesViewAll, O | A | C}, {perm::salesViewOwn, O | A | C | S},
    {perm::salesRefund, O | A},        {perm::salesRefundOwn, S},       {perm::customersManage, O | A | S},
    {perm::productsManage, O | A},     {perm::vendorsManage, O | A},    {perm::stockReceive, O | A},
    {perm::expensesManage, O | A | C}, {perm::employeesManage, O | A},  {perm::reportsViewAll, O | A | C},
    {perm::reportsExport, O | A | C},  {perm::usersManage, O},          {perm::settingsManage, O | A},
    {perm::profileEdit, O | A | C},
};

int roleBit(AppRole role) {
  switch (role) {
    case AppRole::owner: return O;
    case AppRole::admin: return A;
    case AppRole::accountant: return C;
    case AppRole::salesperson: break;
  }
  return S;
}

// Built once, on the first call. Keys must be unique in the table, since a later row with the same
// key would replace the earlier mask.
const QHash<QString, int>& tableByKey() {
  static const QHash<QString, int> map = [] {
    QHash<QString, int> m;
    for (const auto& r : kTable) m.insert(QString::fromLatin1(r.key), r.roles);
    return m;
  }();
  return map;
}

}  // namespace

bool roleHasPermission(AppRole role, const QString& permission) {
  auto it = tableByKey().constFind(permission);
  return it != tableByKey().constEnd() && (it.value() & roleBit(role)) != 0;
}

const QStringList& permissionKeys() {
  static const QStringList keys = [] {
    QStringList k;
    for (const auto& r : kTable) k << QString::fromLatin1(r.key);
    return k;
  }();
  return keys;
}

}  // namespace zanvo
