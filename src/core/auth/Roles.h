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

// True when the table gives `permission` to `role`; unknown keys are held by nobody.
bool roleHasPermission(AppRole role, const QString& permission);
// Every permission key of the table, in table order.
const QStringList& permissionKeys();

}  // namespace zanvo
