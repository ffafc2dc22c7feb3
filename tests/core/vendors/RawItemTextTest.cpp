// A raw item's row and form texts, and when it counts as low.
#include "core/vendors/RawItemText.h"

#include <gtest/gtest.h>

using namespace zanvo;

TEST(RawItemText, StockLineLowPillAndFormText) {
  struct Stock {
    double stock;
    const char* unit;
    const char* text;
  };
  const Stock stocks[] = {{12, "piece", "12 pcs"}, {2.5, "kg", "2.5 kg"}, {10, "litre", "10 litre"}, {0, "g", "0 g"}};
  for (const auto& s : stocks) EXPECT_EQ(rawItemStockText(s.stock, s.unit), s.text) << s.text;
  EXPECT_EQ(rawItemStockLine(2.5, 450, "kg"), "2.5 kg in stock · Rs 450/kg");
  EXPECT_EQ(rawItemStockLine(12, 20, "piece"), "12 pcs in stock · Rs 20/piece");

  EXPECT_TRUE(rawItemIsLow(5, 5));
  EXPECT_FALSE(rawItemIsLow(5.1, 5));
  EXPECT_FALSE(rawItemIsLow(0, 0));  // no threshold, no alert

  EXPECT_EQ(rawItemFieldText(0), "");
  EXPECT_EQ(rawItemFieldText(0.5), "0.50");
  EXPECT_EQ(rawItemFieldText(5), "5");
}
