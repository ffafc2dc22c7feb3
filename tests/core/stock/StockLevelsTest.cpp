/*
 * Fixes when a product counts as low or as out of stock, and how stock numbers are read from typed
 * text and written back. One table of products runs through isRunningOut and isOut and then
 * through passesFilter, so the list filters cannot drift from the rules. The number checks expect
 * an empty optional for unreadable text, not 0.
 */
#include "core/stock/StockLevels.h"
#include "core/stock/StockNumbers.h"

#include <gtest/gtest.h>

using namespace zanvo::stock;

TEST(StockLevels, LowAndOutTable) {
  struct Case {
    const char* name;
    ProductLevel p;
    bool low, out;
  };
  // Each product lists tracked, weighed, weighed stock and weighed threshold, then its sizes as
  // stock and threshold pairs. Without a threshold a size is low at 5 but not at 6. One size is
  // enough to mark the product: -2 beside 20 makes it both low and out.
  const Case cases[] = {
      {"5 without threshold is low", {true, false, {}, {}, {{5, {}}}}, true, false},
      {"6 without threshold is not", {true, false, {}, {}, {{6, {}}}}, false, false},
      {"at threshold 10 is low", {true, false, {}, {}, {{10, 10}}}, true, false},
      {"above threshold 10 is not", {true, false, {}, {}, {{11, 10}}}, false, false},
      {"0 is both", {true, false, {}, {}, {{0, {}}}}, true, true},
      {"negative is both", {true, false, {}, {}, {{20, {}}, {-2, 1}}}, true, true},
      {"no live size never out", {true, false, {}, {}, {}}, false, false},
      {"untracked never", {false, false, {}, {}, {{0, {}}}}, false, false},
      {"untracked weighed never", {false, true, 0, 100, {}}, false, false},
      {"weighed without threshold at 0: out, not low", {true, true, 0, {}, {}}, false, true},
      {"weighed without stock figure is out", {true, true, {}, {}, {}}, false, true},
      {"weighed at 1 g is not out", {true, true, 1, {}, {}}, false, false},
      {"weighed threshold reaching stock", {true, true, 500, 500, {}}, true, false},
      {"weighed threshold below stock", {true, true, 501, 500, {}}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isRunningOut(c.p), c.low) << c.name;
    EXPECT_EQ(isOut(c.p), c.out) << c.name;
    EXPECT_TRUE(passesFilter(StockFilter::all, c.p)) << c.name;
    EXPECT_EQ(passesFilter(StockFilter::low, c.p), c.low) << c.name;
    EXPECT_EQ(passesFilter(StockFilter::out, c.p), c.out) << c.name;
  }
}

TEST(StockNumbers, ReadingTypedNumbers) {
  EXPECT_EQ(parseDecimal(" 12.5 "), 12.5);
  EXPECT_EQ(parseDecimal(""), std::nullopt);
  EXPECT_EQ(parseDecimal("1..2"), std::nullopt);
  EXPECT_EQ(parseDecimal("inf"), std::nullopt);
  EXPECT_EQ(parseWhole(" 7 "), 7);
  EXPECT_EQ(parseWhole("7.5"), std::nullopt);
  EXPECT_TRUE(isRequiredNumber("0"));
  EXPECT_FALSE(isRequiredNumber("-1"));
  EXPECT_FALSE(isRequiredNumber(" "));
  EXPECT_EQ(decimalFieldText(120), "120.0");
  EXPECT_EQ(decimalFieldText(12.5), "12.5");
  // The text keeps the digits needed to read back the same double, so opening and saving a field
  // does not shift its value.
  EXPECT_EQ(decimalFieldText(0.1 + 0.2), "0.30000000000000004");
}
