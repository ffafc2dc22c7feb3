// The bill's arithmetic on plain numbers: the round-down on whole paisa, the discount's
// bounds, weighed line totals and quantity texts.
#include "core/sale/CartMath.h"
#include "core/sale/Money.h"

#include <gtest/gtest.h>

using namespace zanvo;

TEST(RoundDown, TakesTheRemainderModuloTenRupeesInWholePaisa) {
  struct Case {
    double itemsSum;
    double discount;
    double available;
  };
  // For the case with a small discount, 1000.10 - 0.20 is 99,990 paisa, and the remainder by 1,000
  // is 990, or Rs 9.90.
  const Case cases[] = {
      {1044.83 + 1847.24 + 207.93, 0, 0},  // 3,099.9999999999995 as a double: a whole Rs 3,100
      {1230, 0, 0},
      {1230.004, 0, 0},  // less than a paisa over
      {1234.50, 0, 4.50},
      {7, 0, 7},
      {300, 500, 0},  // the discount takes the whole bill
      {1000.10, 0.20, 9.90},
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    const CartTotals t = computeCartTotals(c.itemsSum, 0, c.discount, true);
    // Amounts are compared as whole paisa, since sums of doubles can differ in their last bits.
    EXPECT_EQ(toPaisa(t.chhootAvailable), toPaisa(c.available)) << c.itemsSum;
    EXPECT_EQ(toPaisa(t.total) % 1000, 0) << c.itemsSum;
    // The amount rounded off counts as discount, so total and effective discount must add up to
    // the subtotal exactly.
    EXPECT_EQ(toPaisa(t.total) + toPaisa(t.effectiveDiscount), toPaisa(t.subtotal)) << c.itemsSum;
  }
}

TEST(RoundDown, OnlyWithTheSwitchOn) {
  const CartTotals off = computeCartTotals(1234.50, 0, 0, false);
  // The amount that could be taken off is reported even with the switch off; only chhootAmount and
  // the total depend on the switch.
  EXPECT_DOUBLE_EQ(off.chhootAvailable, 4.50);
  EXPECT_DOUBLE_EQ(off.chhootAmount, 0);
  EXPECT_DOUBLE_EQ(off.total, 1234.50);
  const CartTotals on = computeCartTotals(1234.50, 0, 0, true);
  EXPECT_DOUBLE_EQ(on.total, 1230);
  EXPECT_DOUBLE_EQ(on.effectiveDiscount, 4.50);
}

TEST(CartTotals, DiscountStaysWithinTheSubtotalAndNetDueTakesTheExchange) {
  const CartTotals over = computeCartTotals(300, 0, 500, false);
  EXPECT_DOUBLE_EQ(over.riayat, 300);
  EXPECT_DOUBLE_EQ(over.total, 0);
  const CartTotals negative = computeCartTotals(300, 0, -50, false);
  EXPECT_DOUBLE_EQ(negative.riayat, 0);
  EXPECT_DOUBLE_EQ(negative.total, 300);
  // The second argument adds to the bill and the last one is taken from it: 400 + 200 - 900 =
  // -300. Unlike the total, netDue may go below zero.
  EXPECT_DOUBLE_EQ(computeCartTotals(400, 200, 0, false, 900).netDue, -300);
  EXPECT_EQ(computeCartTotals(0, 0, 0, true), CartTotals{});
}

TEST(CartMath, WeighedLineTotalsFollowTheUnit) {
  // For kg and litre the price is per 1,000 of the quantity, so 200 * 750 / 1000 = 150. For piece
  // and gram the price is multiplied directly, so 2 * 250 = 500.
  EXPECT_DOUBLE_EQ(weighedLineTotal(200, 750, "kg"), 150);
  EXPECT_DOUBLE_EQ(weighedLineTotal(200, 750, ""), 150);  // no unit counts as kg
  EXPECT_DOUBLE_EQ(weighedLineTotal(120, 1500, "litre"), 180);
  EXPECT_DOUBLE_EQ(weighedLineTotal(50, 3, "piece"), 150);
  EXPECT_DOUBLE_EQ(weighedLineTotal(2, 250, "gram"), 500);
  EXPECT_DOUBLE_EQ(weighedLineTotal(0, 750, "kg"), 0);
  EXPECT_DOUBLE_EQ(sizeLineTotal(99.5, 3), 298.5);
}

TEST(CartMath, WeighedQuantityLabels) {
  // From 1,000 on, kg and litre change to the larger unit with two decimals. A product sold by the
  // gram stays in grams.
  const std::pair<std::pair<qint64, const char*>, const char*> cases[] = {
      {{750, "kg"}, "750 g"},       {{1500, "kg"}, "1.50 kg"}, {{1000, ""}, "1.00 kg"},
      {{250, "litre"}, "250 ml"},   {{1500, "litre"}, "1.50 litre"},
      {{1500, "gram"}, "1500 g"},   {{6, "dozen"}, "6 dz"},    {{3, "piece"}, "3 pc"},
      {{0, "kg"}, "0 g"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(weighedQuantityLabel(in.first, in.second), QString(want)) << want;
}

TEST(Money, PaisaRoundsHalvesAwayFromZeroAndStaysBounded) {
  // 0.125 is exact in binary, so 12.5 paisa is a true half and not a rounding accident.
  EXPECT_EQ(toPaisa(0.125), 13);
  EXPECT_EQ(toPaisa(-0.125), -13);
  EXPECT_EQ(toPaisa(3099.9999999999995), 310000);
  // Not a number becomes 0, and amounts too large for the range stop at kMaxPaisa on either side.
  EXPECT_EQ(toPaisa(std::nan("")), 0);
  EXPECT_EQ(toPaisa(1e300), kMaxPaisa);
  EXPECT_EQ(toPaisa(-1e300), -kMaxPaisa);
  EXPECT_DOUBLE_EQ(roundToPaisa(90.909090), 90.91);
}
