// The receiving entry sheet's arithmetic, labels and refusal order on plain values.
#include "core/vendors/ReceivingEntry.h"
#include "i18n/AppLocale.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// Starts an entry for a product sold by weight or another unit, with pack, quantity and cost left
// for the test to fill.
EntryInput weighed(QString unit = QStringLiteral("kg")) {
  EntryInput in;
  in.weighed = true;
  in.weighedUnit = std::move(unit);
  return in;
}

}  // namespace

TEST(TypedNumbers, AcceptOnlyDigitsWithOnePoint) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // A point may lead or trail as long as there is at least one digit, so ".5" and "7." pass and
  // "." does not. Signs, exponents and thousands commas are refused, even where a general number
  // parser would take them.
  const Case cases[] = {{"12.5", 12.5}, {" 3000 ", 3000}, {".5", 0.5}, {"7.", 7}, {"", std::nullopt},
                        {".", std::nullopt}, {"1.2.3", std::nullopt}, {"abc", std::nullopt}, {"-4", std::nullopt},
                        {"1e3", std::nullopt}, {"1,000", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseTypedDecimal(QString::fromUtf8(c.text)), c.value) << c.text;
  EXPECT_EQ(parseTypedWhole(QStringLiteral("12")), 12);
  EXPECT_EQ(parseTypedWhole(QStringLiteral("1.5")), std::nullopt);
  EXPECT_EQ(parseTypedWhole(QStringLiteral("")), std::nullopt);
}

TEST(ReceivingEntry, PackModeDividesTheCostAndMultipliesThePacks) {
  EntryInput in = weighed();
  in.pack = 25;
  in.qty = QStringLiteral("2");
  in.cost = QStringLiteral("3000");
  in.sell = QStringLiteral("150");
  // Totals are held in the base unit: 2 packs of 25 kg are 2 x 25 x 1000 = 50000 g.
  EXPECT_EQ(entryTotalBase(in), 50000);
  // The typed cost is for one pack, so the cost per kg is 3000 / 25 = 120, whatever the number of
  // packs.
  EXPECT_DOUBLE_EQ(*entryUnitCost(in), 120);
  EXPECT_EQ(entryTotalLine(in), QStringLiteral("= 50 kg total"));
  EXPECT_EQ(entryPackCostLine(in), QStringLiteral("= Rs 120 / kg cost"));
  // The margin is taken over the selling price: (150 - 120) / 150 = 0.2, shown as 20. Over the
  // cost it would be 25.
  EXPECT_EQ(marginPercent(*entryMargin(in)), 20);
  EXPECT_EQ(entryCostLabel(in), QStringLiteral("Cost per 25kg pack (Rs)"));
  EXPECT_EQ(entryRefusal(in), std::nullopt);

  // 1010 / 25 = 40.4, which is written with two decimals, while a whole amount such as 120 has
  // none.
  in.cost = QStringLiteral("1010");
  EXPECT_EQ(entryPackCostLine(in), QStringLiteral("= Rs 40.40 / kg cost"));
}

TEST(ReceivingEntry, CustomWeightIsRoundedToWholeGramsAndCostIsPerKg) {
  EntryInput in = weighed();
  in.pack = 25;  // kept but ignored while custom
  in.custom = true;
  in.customAmount = QStringLiteral("2.5");
  in.cost = QStringLiteral("300");
  EXPECT_EQ(entryTotalBase(in), 2500);
  // A custom weight has no pack to divide by, so the typed cost is already per kg. Dividing by the
  // leftover pack of 25 would give 12.
  EXPECT_DOUBLE_EQ(*entryUnitCost(in), 300);
  EXPECT_EQ(entryTotalLine(in), QStringLiteral("= 2.50 kg total"));
  EXPECT_EQ(entryPackCostLine(in), std::nullopt);
  EXPECT_EQ(entryCostLabel(in), QStringLiteral("Cost per kg (Rs)"));
  // 0.0004 kg is 0.4 g. The rounded result is tested, so a weight above zero that comes to no
  // whole gram counts as no weight.
  in.customAmount = QStringLiteral("0.0004");  // rounds to 0 g
  EXPECT_EQ(entryTotalBase(in), std::nullopt);
}

TEST(ReceivingEntry, RefusalsComeInOrder) {
  struct Case {
    EntryInput in;
    QString refusal;
  };
  EntryInput noPack = weighed();
  noPack.cost = QStringLiteral("100");
  // Both cost and pack are missing here, and the cost is the one named, so it is checked before
  // the pack.
  EntryInput noCostNoPack = weighed();
  EntryInput customEmpty = weighed();
  customEmpty.custom = true;
  customEmpty.cost = QStringLiteral("100");
  EntryInput zeroPacks = weighed();
  zeroPacks.pack = 5;
  zeroPacks.qty = QStringLiteral("0");
  zeroPacks.cost = QStringLiteral("100");
  EntryInput twoPoints = weighed();
  twoPoints.pack = 5;
  twoPoints.cost = QStringLiteral("1.2.3");
  // The unreadable cost shows that the missing size is refused ahead of it.
  EntryInput sizeless;  // product in sizes, no size chosen, nothing typed
  sizeless.cost = QStringLiteral("x");
  EntryInput sizeNoCost;
  sizeNoCost.hasSize = true;
  sizeNoCost.qty = QStringLiteral("0");
  // Copied from the entry without a cost, so the quantity of 0 is the same in both and is only
  // named once the cost is valid.
  EntryInput sizeZeroQty = sizeNoCost;
  sizeZeroQty.cost = QStringLiteral("55");
  EntryInput pieces = weighed(QStringLiteral("piece"));
  pieces.cost = QStringLiteral("20");
  pieces.qty = QStringLiteral("");
  const Case cases[] = {
      {noPack, QStringLiteral("Pick a pack and quantity.")},
      {noCostNoPack, QStringLiteral("Enter a valid cost.")},
      {customEmpty, QStringLiteral("Enter a weight.")},
      {zeroPacks, QStringLiteral("Pick a pack and quantity.")},
      {twoPoints, QStringLiteral("Enter a valid cost.")},
      {sizeless, QStringLiteral("Pick a size.")},
      {sizeNoCost, QStringLiteral("Enter a valid cost.")},
      {sizeZeroQty, QStringLiteral("Enter a quantity.")},
      {pieces, QStringLiteral("Enter a quantity.")},
  };
  for (const auto& c : cases) EXPECT_EQ(entryRefusal(c.in), c.refusal) << c.refusal.toStdString();
}

TEST(ReceivingEntry, OtherUnitsUseTheirBaseUnit) {
  EntryInput litre = weighed(QStringLiteral("litre"));
  litre.pack = 5;
  litre.qty = QStringLiteral("3");
  litre.cost = QStringLiteral("2500");
  // 3 packs x 5 litres x 1000 = 15000.
  EXPECT_EQ(entryTotalBase(litre), 15000);  // millilitres
  EXPECT_EQ(entryTotalLine(litre), QStringLiteral("= 15 L total"));
  EXPECT_EQ(entryCostLabel(litre), QStringLiteral("Cost per 5L pack (Rs)"));
  EXPECT_EQ(entryPackCostLine(litre), QStringLiteral("= Rs 500 / L cost"));

  EntryInput dozen = weighed(QStringLiteral("dozen"));
  dozen.pack = 25;  // packs do not apply
  dozen.qty = QStringLiteral("4");
  dozen.cost = QStringLiteral("300");
  EXPECT_FALSE(entryUsesPacks(dozen));
  // A dozen is its own base unit: 4 stays 4 and is not turned into 48 pieces, and the cost is per
  // dozen.
  EXPECT_EQ(entryTotalBase(dozen), 4);
  EXPECT_DOUBLE_EQ(*entryUnitCost(dozen), 300);
  EXPECT_EQ(entryCostLabel(dozen), QStringLiteral("Cost per dz (Rs)"));
  EXPECT_DOUBLE_EQ(receivingWeighedTotal(300, 4, QStringLiteral("dozen")), 1200);
  // The cost is per kg but the amount is in grams, so it is 120 x 2500 / 1000 = 300. The dozen
  // above multiplies directly, 300 x 4.
  EXPECT_DOUBLE_EQ(receivingWeighedTotal(120, 2500, QStringLiteral("kg")), 300);
}

TEST(ReceivingEntry, MarginNeedsBothPricesAboveZeroAndRoundsHalvesAway) {
  EntryInput in;
  in.hasSize = true;
  in.cost = QStringLiteral("120");
  in.sell = QStringLiteral("100");
  // Selling below cost gives a negative margin: (100 - 120) / 100 = -20 percent.
  EXPECT_EQ(marginPercent(*entryMargin(in)), -20);
  in.sell = QStringLiteral("0");
  EXPECT_EQ(entryMargin(in), std::nullopt);
  in.sell = QString();
  EXPECT_EQ(entryMargin(in), std::nullopt);
  // 0.125 is exact in binary, so 12.5 is a true half and must go to 13. The negative twin goes to
  // -13, away from zero.
  EXPECT_EQ(marginPercent(0.125), 13);
  EXPECT_EQ(marginPercent(-0.125), -13);
}

TEST(ReceivingEntry, PriceFieldTextAndQuantityLabels) {
  EXPECT_EQ(priceFieldText(250), QStringLiteral("250.0"));
  EXPECT_EQ(priceFieldText(12.5), QStringLiteral("12.5"));
  EXPECT_EQ(priceFieldText(0.1), QStringLiteral("0.1"));
  // A price of 0 leaves the field blank, the same as no price.
  EXPECT_EQ(priceFieldText(0), QString());
  EXPECT_EQ(priceFieldText(std::nullopt), QString());

  struct Case {
    qint64 n;
    const char* unit;
    const char* label;
  };
  // The larger unit starts at 1000 of the base unit, so 999 stays in grams. An empty unit is read
  // as a weight, and pieces and dozens are not scaled.
  const Case cases[] = {{999, "", "999 g"},          {1000, "", "1.00 kg"},       {1250, "kg", "1.25 kg"},
                        {750, "litre", "750 ml"},     {1500, "litre", "1.50 L"},   {6, "piece", "6 pc"},
                        {3, "dozen", "3 dz"},         {500, "gram", "500 g"}};
  for (const auto& c : cases)
    EXPECT_EQ(receivingQuantityLabel(c.n, QString::fromUtf8(c.unit)), QString::fromUtf8(c.label)) << c.label;
}
