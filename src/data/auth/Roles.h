#pragma once
// The signed-in user's role, and the rule that decides whether the current user may refund
// a sale. The roles and their permission table are in core/auth/Roles.h.
#include "core/auth/Roles.h"
#include "data/saleshistory/SaleDetail.h"
#include "platform/state/State.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace zanvo {

// The signed-in user's role; salesperson while there is no user row.
extern const state::Provider<AppRole> currentUserRoleProvider;
// True once the user row is there; before that the store's has-synced flag (false while
// unknown). Navigation stays empty until this is true.
extern const state::Provider<bool> currentUserRoleLoadedProvider;

enum class RefundBlock { isRefund, alreadyRefunded, archived, noPermission, notOwnSale, notToday, tooOld };

// The calendar day in Karachi (UTC+5, no daylight saving) of an instant.
QDate karachiDay(const QDateTime& instant);

// Why the current user may not refund `sale`, or null when they may. `now` defaults to the
// write clock.
std::optional<RefundBlock> refundBlockReason(AppRole role, const SaleDetail& sale,
                                             const std::optional<QString>& currentUserId,
                                             std::optional<int> refundWindowDays,
                                             std::optional<QDateTime> now = std::nullopt);

}  // namespace zanvo
