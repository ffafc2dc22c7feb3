// A deal's price split over its sizes: shares to the paisa that add up exactly, none below 0.
#include "core/sale/DealSplit.h"
#include "core/sale/Money.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {
qint64 sumPaisa(const std::vector<DealShare>& shares) {
  qint64 s = 0;
  for (const auto& x : shares) s += toPaisa(x.lineTotal);
  return s;
}
}  // namespace

TEST(DealSplit, ByTheWeightOfEachSizesOwnPrice) {
  // Rs 500 for one item sold alone at 350 and two sold alone at 100.
  const std::vector<DealPart> parts{{350, 1}, {100, 2}};
  const auto once = splitDealPrice(500, 1, parts);
  EXPECT_EQ(once[0], (DealShare{1, 318.18, 318.18}));
  EXPECT_EQ(once[1], (DealShare{2, 90.91, 181.82}));
  const auto twice = splitDealPrice(500, 2, parts);
  EXPECT_EQ(twice[0], (DealShare{2, 318.18, 636.36}));
  EXPECT_EQ(twice[1], (DealShare{4, 90.91, 363.64}));
}

TEST(DealSplit, TheLargestShareTakesTheRoundingSoNoneGoesBelowZero) {
  // Rs 200 for three naan at 30 and a raita at 0: dividing 200 by 3 pieces rounds up.
  const auto shares = splitDealPrice(200, 1, {{30, 3}, {0, 1}});
  EXPECT_EQ(shares[0].lineTotal, 200);
  EXPECT_EQ(shares[0].unitPrice, 66.67);
  EXPECT_EQ(shares[1], (DealShare{1, 0, 0}));
}

TEST(DealSplit, OthersRoundedDownWhenRoundingUpWouldLeaveTheTakerShort) {
  // Five equal parts of ten pieces each at Rs 0.75: each piece is 1.5 paisa, and rounding
  // four parts up would take 80 of the 75 paisa.
  const std::vector<DealPart> parts(5, DealPart{1, 10});
  const auto shares = splitDealPrice(0.75, 1, parts);
  EXPECT_EQ(sumPaisa(shares), 75);
  for (const auto& s : shares) EXPECT_GE(s.lineTotal, 0);
  for (size_t i = 1; i < shares.size(); ++i) EXPECT_EQ(toPaisa(shares[i].lineTotal), toPaisa(shares[i].unitPrice) * shares[i].units);
}

TEST(DealSplit, EqualWeightsWithoutPricesAndNothingForEmptyParts) {
  const auto equal = splitDealPrice(300, 1, {{0, 1}, {0, 1}, {0, 1}});
  for (const auto& s : equal) EXPECT_EQ(s.lineTotal, 100);
  const auto withEmpty = splitDealPrice(300, 1, {{100, 0}, {100, 1}});
  EXPECT_EQ(withEmpty[0], (DealShare{0, 0, 0}));
  EXPECT_EQ(withEmpty[1], (DealShare{1, 300, 300}));
  EXPECT_TRUE(splitDealPrice(300, 1, {}).empty());
  const auto nothingSold = splitDealPrice(300, 0, {{100, 1}, {50, 2}});
  EXPECT_EQ(sumPaisa(nothingSold), 0);
}
