// The raw item catalogue per business type: its groups in order, every preset with a known
// unit and no name twice in one list, and the example texts.
#include "core/vendors/RawItemPresets.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace zanvo;

TEST(RawItemPresets, EachShopTypeHasItsGroupsInOrder) {
  struct Case {
    const char* type;
    QStringList groups;
    size_t presets;
  };
  const Case cases[] = {
      {"restaurant",
       {"Meat & dairy", "Grains & flour", "Oil, ghee & spices", "Vegetables", "Fast food", "Drinks", "Packing & disposables"},
       57},
      {"bakery", {"Flour & sugar", "Dairy & fats", "Baking supplies", "Dry fruits & toppings", "Packing"}, 39},
      {"kiryana", {}, 0},
      {"Bakery", {}, 0},  // the key is exact
  };
  const QSet<QString> units{"kg", "g", "litre", "ml", "piece"};
  for (const auto& c : cases) {
    QStringList labels;
    size_t count = 0;
    QSet<QString> names;
    for (const auto& g : rawItemPresetsFor(c.type)) {
      labels << g.label;
      for (const auto& p : g.presets) {
        ++count;
        EXPECT_TRUE(units.contains(p.unit)) << p.name.toStdString();
        EXPECT_GT(p.lowStock, 0) << p.name.toStdString();
        EXPECT_FALSE(names.contains(p.name)) << p.name.toStdString();
        names.insert(p.name);
      }
    }
    EXPECT_EQ(labels, c.groups) << c.type;
    EXPECT_EQ(count, c.presets) << c.type;
  }
  // One name, a level of its own in each list.
  EXPECT_EQ(rawItemPresetsFor("restaurant")[0].presets[5], (RawItemPreset{"Eggs (Anday)", "piece", 30}));
  EXPECT_EQ(rawItemPresetsFor("bakery")[1].presets[0], (RawItemPreset{"Eggs (Anday)", "piece", 60}));
  EXPECT_EQ(rawItemPresetsFor("bakery")[2].presets[4], (RawItemPreset{"Vanilla essence", "ml", 100}));
}

TEST(RawItemPresets, Examples) {
  EXPECT_EQ(rawItemExampleFor("restaurant"), "chicken, rice, oil, takeaway boxes");
  EXPECT_EQ(rawItemExampleFor("bakery"), "maida, eggs, butter, cake boxes");
  EXPECT_EQ(rawItemNameExampleFor("bakery"), "maida");
  EXPECT_EQ(rawItemNameExampleFor("restaurant"), "chicken");
  EXPECT_EQ(rawItemExampleFor("pharmacy"), "");
}
