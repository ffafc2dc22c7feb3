#pragma once
// The four roles and the single role-to-permission table. Pure: the router's guards, the
// screens and the local backend's write rules all ask this one table.
#include <QString>
#include <QStringList>
#include <optional>

namespace zanvo {

// Anything that is not one of the four names (none, a typo, a role added on the server
// later) is a salesperson, the role with the least access, so an unexpected text never
// widens what a user can open.
enum class AppRole { owner, admin, accountant, salesperson };

// "owner", "admin", "accountant" (exact); anything else, null included, is salesperson.
AppRole roleFromString(const std::optional<QString>& text);
AppRole roleFromString(const QString& text);
QString roleName(AppRole role);   // the stored text
QString roleLabel(AppRole role);  // "Owner", ... (the same words in every language)

// The permission keys, named so a screen's declaration or a guard cannot misspell one.
namespace perm {
inline constexpr char salesCreate[] = "sales.create";
inline constexpr char salesViewAll[] = "sales.view_all";
inline constexpr char salesViewOwn[] = "sales.view_own";
inline constexpr char salesRefund[] = "sales.refund";
inline constexpr char salesRefundOwn[] = "sales.refund_own";
inline constexpr char customersManage[] = "customers.manage";
inline constexpr char productsManage[] = "products.manage";
inline constexpr char vendorsManage[] = "vendors.manage";
inline constexpr char stockReceive[] = "stock.receive";
inline constexpr char expensesManage[] = "expenses.manage";
inline constexpr char employeesManage[] = "employees.manage";
inline constexpr char reportsViewAll[] = "reports.view_all";
inline constexpr char reportsExport[] = "reports.export";
inline constexpr char usersManage[] = "users.manage";
inline constexpr char settingsManage[] = "settings.manage";
inline constexpr char profileEdit[] = "profile.edit";
}  // namespace perm

// True when the table gives `permission` to `role`; unknown keys are held by nobody.
bool roleHasPermission(AppRole role, const QString& permission);
// Every permission key of the table, in table order.
const QStringList& permissionKeys();

}  // namespace zanvo
