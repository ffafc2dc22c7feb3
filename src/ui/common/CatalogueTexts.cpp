/*
 * Picks catalogue texts by role or by count, looking them up afresh on each call.
 */
#include "ui/common/CatalogueTexts.h"

#include "i18n/Strings.h"

namespace zanvo::ui {

QString roleText(AppRole role) {
  switch (role) {
    case AppRole::owner: return t().ui.roleOwner;
    case AppRole::admin: return t().ui.roleAdmin;
    case AppRole::accountant: return t().ui.roleAccountant;
    case AppRole::salesperson: break;
  }
  // Reached by salesperson and by a value outside the enum.
  return t().ui.roleSalesperson;
}

QString inStockText(qint64 count) {
  return t().ui.inStock({QString::number(count)});
}

}  // namespace zanvo::ui
