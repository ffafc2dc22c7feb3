/*
 * Derives the user's role from the watched user row and decides whether a sale may be refunded.
 * The refund rule does not read the providers; its caller passes the role in. It returns the first
 * reason that applies, checking the state of the sale, then permission, then age.
 */
#include "data/auth/Roles.h"

#include "data/shared/Store.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/sync/SyncStatusProviders.h"

#include <QTimeZone>

namespace zanvo {

using namespace state;

const Provider<AppRole> currentUserRoleProvider{"currentUserRoleProvider", [](Ref& ref) {
  auto row = watchUserRow(ref);
  if (!row) return AppRole::salesperson;
  const QVariant v = row->value(QStringLiteral("role"));
  if (v.isNull() || v.typeId() != QMetaType::QString) return AppRole::salesperson;
  return roleFromString(v.toString());
}, keepAlive};

const Provider<bool> currentUserRoleLoadedProvider{"currentUserRoleLoadedProvider", [](Ref& ref) {
  // A user row is enough by itself, whatever the sync status says.
  if (watchUserRow(ref)) return true;
  const auto& status = ref.watch(syncStatusProvider);
  if (!status.hasValue()) return false;
  return status.value().hasSynced.value_or(false);
}, keepAlive};

// Shifts to UTC+5 before taking the date: 19:30 UTC is already 00:30 of the next day.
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
  // The full permission skips the own-sale and same-day checks, but not the refund window below.
  if (!roleHasPermission(role, QStringLiteral("sales.refund"))) {
    if (!roleHasPermission(role, QStringLiteral("sales.refund_own"))) return RefundBlock::noPermission;
    if (!currentUserId || !sale.salespersonId || *currentUserId != *sale.salespersonId)
      return RefundBlock::notOwnSale;
    if (saleDay != today) return RefundBlock::notToday;
  }
  // Counts calendar days, not hours: with a window of 7 on day 10, day 3 still passes and day 2 is
  // too old. No window means no age limit.
  if (refundWindowDays && saleDay < today.addDays(-*refundWindowDays)) return RefundBlock::tooOld;
  return std::nullopt;
}

}  // namespace zanvo
