#include "data/auth/Roles.h"

#include "data/powersync/PowerSync.h"
#include "data/session/Clock.h"
#include "data/session/Session.h"
#include "data/sync/SyncStatusProviders.h"

#include <QHash>
#include <QTimeZone>

namespace zanvo {

using namespace state;

AppRole roleFromString(const std::optional<QString>& text) {
  if (!text) return AppRole::salesperson;
  return roleFromString(*text);
}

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
constexpr PermissionRow kTable[] = {
    {"sales.create", O | A | S},
    {"sales.view_all", O | A | C},
    {"sales.view_own", O | A | C | S},
    {"sales.refund", O | A},
    {"sales.refund_own", S},
    {"customers.manage", O | A | S},
    {"products.manage", O | A},
    {"vendors.manage", O | A},
    {"stock.receive", O | A},
    {"expenses.manage", O | A | C},
    {"employees.manage", O | A},
    {"reports.view_all", O | A | C},
    {"reports.export", O | A | C},
    {"users.manage", O},
    {"settings.manage", O | A},
    {"profile.edit", O | A | C},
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

const Provider<AppRole> currentUserRoleProvider{"currentUserRoleProvider", [](Ref& ref) {
  auto row = watchUserRow(ref);
  if (!row) return AppRole::salesperson;
  const QVariant v = row->value(QStringLiteral("role"));
  if (v.isNull() || v.typeId() != QMetaType::QString) return AppRole::salesperson;
  return roleFromString(v.toString());
}};

const Provider<bool> currentUserRoleLoadedProvider{"currentUserRoleLoadedProvider", [](Ref& ref) {
  if (watchUserRow(ref)) return true;
  const auto& status = ref.watch(syncStatusProvider);
  if (!status.hasValue()) return false;
  return status.value().hasSynced.value_or(false);
}};

QDate karachiDay(const QDateTime& instant) {
  return instant.toUTC().addSecs(5 * 3600).date();
}

std::optional<RefundBlock> refundBlockReason(AppRole role, const SaleDetail& sale,
                                             const std::optional<QString>& currentUserId,
                                             std::optional<int> refundWindowDays,
                                             std::optional<QDateTime> now) {
  const QDateTime at = now.value_or(clock().now());
  if (sale.isReturn) return RefundBlock::isRefund;
  if (sale.refundedAt) return RefundBlock::alreadyRefunded;
  if (sale.isArchived) return RefundBlock::archived;
  const QDate today = karachiDay(at);
  const QDate saleDay = karachiDay(sale.soldAt);
  if (!roleHasPermission(role, QStringLiteral("sales.refund"))) {
    if (!roleHasPermission(role, QStringLiteral("sales.refund_own"))) return RefundBlock::noPermission;
    if (!currentUserId || !sale.salespersonId || *currentUserId != *sale.salespersonId)
      return RefundBlock::notOwnSale;
    if (saleDay != today) return RefundBlock::notToday;
  }
  if (refundWindowDays && saleDay < today.addDays(-*refundWindowDays)) return RefundBlock::tooOld;
  return std::nullopt;
}

}  // namespace zanvo
