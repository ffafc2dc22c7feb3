/*
 * Chooses an icon name in up to three steps: an exact match of the icon key, then a keyword search
 * in the name, then a fallback that depends on whether the goods are weighed. The two lookups
 * return nullopt on a miss, which is what lets categoryIcon move on to the next step. Both tables
 * are constant, so the result depends on the arguments alone.
 */
#include "core/icons/CategoryIcons.h"

#include <QHash>
#include <initializer_list>

namespace zanvo {

namespace {

// Built on the first call and then shared by later lookups. Keys must be written in lower case
// here, because categoryIconForKey lower-cases the stored key before it searches.
const QHash<QString, QString>& keyTable() {
  static const QHash<QString, QString> table{
      {"snacks", "cookie"},
      {"beverages", "local_drink"},
      {"beverage", "local_drink"},
      {"dairy", "egg"},
      {"grains", "grain"},
      {"cooking", "local_fire_department"},
      {"household", "cleaning_services"},
      {"personal", "soap"},
      {"tobacco", "smoking_rooms"},
      {"stationery", "edit"},
      {"misc", "category"},
      {"pill", "medication"},
      {"supplement", "medication_liquid"},
      {"baby", "child_care"},
      {"firstaid", "medical_services"},
      {"device", "monitor_heart"},
      {"food", "restaurant"},
      {"rice", "rice_bowl"},
      {"bread", "bakery_dining"},
      {"dessert", "icecream"},
      {"clothing", "checkroom"},
      {"shoe", "hiking"},
      {"accessory", "watch"},
      {"bakery", "bakery_dining"},
      {"cake", "cake"},
      {"cookie", "cookie"},
      {"savory", "lunch_dining"},
      {"star", "star"},
  };
  return table;
}

// Keywords are compared as plain substrings of a lower-cased name, so one written with a capital
// letter would never match.
struct KeywordGroup {
  std::initializer_list<const char*> keywords;
  const char* icon;
};

// Tried in this order; the first group with a keyword inside the name wins, so the order
// settles overlaps (footwear holds "wear", juice holds "ice").
const KeywordGroup kGroups[] = {
    {{"rice", "biryani", "pulao"}, "rice_bowl"},
    {{"tea", "coffee", "chai"}, "local_cafe"},
    {{"drink", "beverage", "juice", "cola", "water"}, "local_drink"},
    {{"bread", "naan", "roti", "bun", "bakery"}, "bakery_dining"},
    {{"cake", "pastr"}, "cake"},
    {{"cookie", "biscuit"}, "cookie"},
    {{"meat", "karahi", "chicken", "beef", "curry", "main"}, "restaurant"},
    {{"savor", "snack", "patty", "samosa", "fries"}, "lunch_dining"},
    {{"dessert", "sweet", "ice"}, "icecream"},
    {{"medicine", "tablet", "pharma", "drug", "capsule"}, "medication"},
    {{"dairy", "milk", "egg"}, "egg"},
    {{"grain", "staple", "flour", "atta", "daal", "lentil"}, "grain"},
    {{"oil", "cooking", "ghee"}, "local_fire_department"},
    {{"clean", "household", "detergent"}, "cleaning_services"},
    {{"personal", "soap", "shampoo", "care"}, "soap"},
    {{"cloth", "shirt", "wear", "garment"}, "checkroom"},
    {{"shoe", "footwear", "sandal"}, "hiking"},
    {{"station", "pen", "book"}, "edit"},
};

}  // namespace

std::optional<QString> categoryIconForKey(const QString& iconKey) {
  const QString key = iconKey.trimmed().toLower();
  // A key of nothing but spaces is empty after trimming and counts as no key.
  if (key.isEmpty()) return std::nullopt;
  const auto it = keyTable().constFind(key);
  if (it == keyTable().constEnd()) return std::nullopt;
  return *it;
}

std::optional<QString> inferCategoryIconFromName(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  const QString lower = name.toLower();
  // The order of the groups decides, not the place of the word in the name: "Milk Tea" gives
  // "local_cafe", because the group with "tea" is tried before the one with "milk".
  for (const auto& group : kGroups)
    for (const char* keyword : group.keywords)
      if (lower.contains(QLatin1String(keyword))) return QString::fromLatin1(group.icon);
  return std::nullopt;
}

QString categoryIcon(const QString& iconKey, const QString& name, bool isWeighed) {
  if (auto icon = categoryIconForKey(iconKey)) return *icon;
  if (auto icon = inferCategoryIconFromName(name)) return *icon;
  return QString::fromLatin1(isWeighed ? kWeighedFallbackIcon : kPieceFallbackIcon);
}

QString categoryIcon(const std::optional<CategoryIconFields>& category, bool isWeighed) {
  // Without a category there is nothing to look up; a category whose key and name are both empty
  // ends at the same fallback after two misses.
  if (!category) return QString::fromLatin1(isWeighed ? kWeighedFallbackIcon : kPieceFallbackIcon);
  return categoryIcon(category->iconKey, category->name, isWeighed);
}

}  // namespace zanvo
