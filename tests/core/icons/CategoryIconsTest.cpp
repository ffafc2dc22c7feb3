/*
 * Checks how a category's key and name, together with the weighed flag, lead to an icon name. The
 * key is tried first, then words found inside the name, then a fallback that depends on the flag
 * alone. One test walks that whole path, and the others check the ends of it: no category at all,
 * and the key table by itself.
 */
#include "core/icons/CategoryIcons.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

struct IconCase {
  const char* key;   // nullptr: no key
  const char* name;  // nullptr: no name
  bool weighed;
  const char* expected;
};

// Keys are trimmed and matched without regard to case, so " Dairy " and "FIRSTAID" both hit. An
// unknown key such as "xyz" does not end the search; the name is tried next. Name words match
// anywhere in the text, so the order in which they are tried decides the result: "Juice" and "Rice
// Flour" both contain "ice" and must not get the ice cream icon.
TEST(CategoryIcon, KeyThenNameThenFallback) {
  const IconCase cases[] = {
      {" Dairy ", "Anything", false, "egg"},
      {"snack", "Snacks", false, "lunch_dining"},  // not a key; the name holds "snack"
      {"snacks", "Snacks", false, "cookie"},
      {"xyz", "Cold Drinks", false, "local_drink"},
      {nullptr, "Footwear", false, "checkroom"},  // "wear" comes before "footwear"
      {nullptr, "Rice Flour", false, "rice_bowl"},
      {nullptr, "Ice Cream", false, "icecream"},
      {nullptr, "Juice", false, "local_drink"},
      {nullptr, "Steak", false, "local_cafe"},  // holds "tea"
      {nullptr, "Open Items", false, "edit"},   // "pen" inside "open"
      {"", "Medicines", false, "medication"},    // empty key counts as none
      {"FIRSTAID", nullptr, false, "medical_services"},
      {nullptr, "سبزی", true, "scale"},
      {nullptr, "سبزی", false, "inventory_2_outlined"},
      {"   ", "", true, "scale"},
  };
  for (const auto& c : cases) {
    const CategoryIconFields fields{c.key ? QString::fromUtf8(c.key) : QString(),
                                    c.name ? QString::fromUtf8(c.name) : QString()};
    // Null pointers are replaced by "-" in the failure text, because streaming a null char pointer
    // is undefined.
    EXPECT_EQ(categoryIcon(fields, c.weighed), c.expected) << (c.key ? c.key : "-") << " / " << (c.name ? c.name : "-");
  }
}

TEST(CategoryIcon, NoCategoryDependsOnWeighedOnly) {
  EXPECT_EQ(categoryIcon(std::nullopt, true), "scale");
  EXPECT_EQ(categoryIcon(std::nullopt, false), "inventory_2_outlined");
  // Leaving out the second argument must mean not weighed.
  EXPECT_EQ(categoryIcon(std::nullopt), "inventory_2_outlined");
}

TEST(CategoryIcon, EveryKeyOfTheTableIsKnown) {
  const char* keys[] = {"snacks", "beverages", "beverage", "dairy", "grains", "cooking", "household",
                        "personal", "tobacco", "stationery", "misc", "pill", "supplement", "baby",
                        "firstaid", "device", "food", "rice", "bread", "dessert", "clothing", "shoe",
                        "accessory", "bakery", "cake", "cookie", "savory", "star"};
  for (const char* k : keys) EXPECT_TRUE(categoryIconForKey(k).has_value()) << k;
  EXPECT_EQ(categoryIconForKey("tobacco"), QStringLiteral("smoking_rooms"));
  EXPECT_EQ(categoryIconForKey("device"), QStringLiteral("monitor_heart"));
  EXPECT_EQ(categoryIconForKey(" Beverages "), QStringLiteral("local_drink"));
  // The key has to match whole: "snack" is no key although "snacks" is one. The name search is
  // looser, and that is why "snack" with the name "Snacks" still finds an icon above.
  EXPECT_FALSE(categoryIconForKey("snack").has_value());
}

}  // namespace
