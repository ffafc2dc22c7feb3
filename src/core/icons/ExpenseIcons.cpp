/*
 * Maps a stored expense key to an icon name through a fixed table and lists the keys on offer. The
 * list and the table hold the same keys, so a key added to the list needs a row in the table too,
 * or it shows the fallback icon.
 */
#include "core/icons/ExpenseIcons.h"

#include <QHash>
#include <QStringList>

namespace zanvo {

QString expenseIcon(const std::optional<QString>& key) {
  static const QHash<QString, QString> table{
      {"rent", "home_work_outlined"},
      {"utilities", "bolt_outlined"},
      {"salaries", "groups_outlined"},
      {"supplies", "inventory_2_outlined"},
      {"transport", "local_shipping_outlined"},
      {"maintenance", "build_outlined"},
      {"food_tea", "local_cafe_outlined"},
      {"other", "category_outlined"},
      {"phone", "phone_outlined"},
      {"internet", "wifi"},
      {"marketing", "campaign_outlined"},
      {"tax", "receipt_long_outlined"},
      {"bank", "account_balance_outlined"},
      {"fuel", "local_gas_station_outlined"},
      {"repair", "handyman_outlined"},
      {"cleaning", "cleaning_services_outlined"},
  };
  if (key) {
    // A blank or unknown key misses here and falls through to the same default as an absent one.
    const auto it = table.constFind(key->trimmed().toLower());
    if (it != table.cend()) return *it;
  }
  return QStringLiteral("payments_outlined");
}

// Kept apart from the table because a QHash has no fixed order to show.
const QStringList& expenseIconKeys() {
  static const QStringList keys{"other",       "rent",     "utilities", "salaries", "supplies", "transport",
                                "maintenance", "food_tea", "phone",     "internet", "marketing", "tax",
                                "bank",        "fuel",     "repair",    "cleaning"};
  return keys;
}

}  // namespace zanvo
