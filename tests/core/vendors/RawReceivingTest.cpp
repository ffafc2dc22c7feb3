// A quantity-and-cost answer on the restaurant receiving: raw items keep fractions, sizes
// take whole pieces, and nothing to receive removes the item rather than writing a 0 line.
#include "core/vendors/RawReceiving.h"
#include "i18n/LocaleSettings.h"

#include <gtest/gtest.h>

using namespace zanvo;

TEST(RawReceiving, SizeQuantitiesRoundAndAZeroPieceAnswerRemovesTheItem) {
  struct Case {
    double typed;
    double cost;
    std::optional<qint64> pieces;
  };
  const Case cases[] = {{0.4, 85, std::nullopt}, {0.5, 85, 1}, {1.4, 85, 1}, {2.5, 85, 3},
                        {4, 0, std::nullopt},    {0, 85, std::nullopt}, {-3, 85, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(sizeLinePieces(c.typed, c.cost), c.pieces) << c.typed << " @ " << c.cost;
}

TEST(RawReceiving, RawQuantitiesKeepTheirFraction) {
  EXPECT_EQ(rawLineQuantity(2.5, 120), 2.5);
  EXPECT_EQ(rawLineQuantity(0.4, 120), 0.4);
  EXPECT_EQ(rawLineQuantity(0, 120), std::nullopt);
  EXPECT_EQ(rawLineQuantity(2, 0), std::nullopt);
  EXPECT_EQ(rawQuantityText(2.5), "2.50");
  EXPECT_EQ(rawQuantityText(3), "3");
}

TEST(RawReceiving, SizeNamesAndItemCount) {
  struct Case {
    const char* label;
    const char* name;
  };
  const Case cases[] = {{"", "Burger"}, {"Default", "Burger"}, {"DEFAULT", "Burger"}, {"Large", "Burger (Large)"}};
  for (const auto& c : cases) EXPECT_EQ(receivableSizeName("Burger", c.label), c.name) << c.label;
  EXPECT_EQ(receivingItemCount(1), "1 item");
  EXPECT_EQ(receivingItemCount(2), "2 items");
  EXPECT_EQ(receivingItemCount(0), "0 items");
  // In the screen's language: an Urdu footer reads no English word.
  LocaleSettings::instance().setLocale(AppLocale::ur);
  // The figure stands isolated left to right inside the Urdu text.
  EXPECT_EQ(receivingItemCount(1), QStringLiteral(u"\u20661\u2069 چیز"));
  EXPECT_EQ(receivingItemCount(3), QStringLiteral(u"\u20663\u2069 چیزیں"));
  LocaleSettings::instance().setLocale(AppLocale::en);
}
