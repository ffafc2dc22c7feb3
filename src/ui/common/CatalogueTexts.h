#pragma once
// Short texts several widgets compose, from the catalogues so they follow the language.
#include "core/auth/Roles.h"

#include <QString>

namespace zanvo::ui {

// "Owner", "Salesperson" ... in the current language.
QString roleText(AppRole role);
// "60 in stock" in the current language.
QString inStockText(qint64 count);

}  // namespace zanvo::ui
