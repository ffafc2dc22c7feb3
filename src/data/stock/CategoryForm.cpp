/*
 * Supplies the icon keys on offer and compares a typed name with the live categories, without
 * writing anything.
 */
#include "data/stock/CategoryForm.h"

#include "i18n/Strings.h"

namespace zanvo {

const QStringList& categoryIconChoices() {
  // Built once, on the first call, so the returned reference stays valid afterwards.
  static const QStringList keys{"misc",   "snacks",  "beverages", "dairy",      "grains", "cooking",  "household",
                                "personal", "stationery", "tobacco", "pill",     "supplement", "baby", "firstaid",
                                "device", "food",    "rice",      "bread",      "dessert", "cake",     "savory",
                                "clothing", "shoe",  "accessory", "star"};
  return keys;
}

std::optional<QString> categoryNameRefusal(const std::vector<Category>& live, const QString& name,
                                           const std::optional<QString>& editingId) {
  const QString wanted = name.trimmed().toLower();
  for (const auto& c : live) {
    if (editingId && c.id == *editingId) continue;
    // Renaming "Dairy" to "DAIRY" passes, while a new " dairy " beside it is refused.
    if (c.name.trimmed().toLower() == wanted) return t().stock.categoryExists({.name = name.trimmed()});
  }
  return std::nullopt;
}

}  // namespace zanvo
