#pragma once
// Roles, the single role-to-permission table, the signed-in user's role, and the rule that
// decides whether the current user may refund a sale.
#include "data/models/SaleDetail.h"
#include "platform/state/State.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace zanvo {

enum class AppRole { owner, admin, accountant, salesperson };

// "owner", "admin", "accountant" (exact); anything else, null included, is salesperson.
AppRole roleFromString(const std::optional<QString>& text);
AppRole roleFromString(const QString& text);
QString roleName(AppRole role);   // the stored text
QString roleLabel(AppRole role);  // "Owner", ... (the same words in every language)

// True when the table gives `permission` to `role`; unknown keys are held by nobody.
bool roleHasPermission(AppRole role, const QString& permission);
// Every permission key of the table, in table order.
const QStringList& permissionKeys();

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
