// A weighed product's stock on a stock line: thousandths in the whole unit with one decimal,
// small amounts in the base unit where the line asks for it, other units as whole numbers.
#include "core/format/WeighedStock.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {
struct StockCase {
  qint64 amount;
  const char* unit;  // nullptr: no unit
  bool smallInBase;
  const char* expected;
};

class WeighedStockTest : public ::testing::TestWithParam<StockCase> {};

TEST_P(WeighedStockTest, Formats) {
  const auto& c = GetParam();
  const QString unit = c.unit ? QString::fromLatin1(c.unit) : QString();
  EXPECT_EQ(formatWeighedStock(c.amount, unit, c.smallInBase).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeighedStockTest,
    ::testing::Values(StockCase{1234, "kg", false, "1.2 kg"}, StockCase{1234, "kg", true, "1.2 kg"},
                      StockCase{500, "kg", false, "0.5 kg"}, StockCase{500, "kg", true, "500 g"},
                      StockCase{999, nullptr, true, "999 g"}, StockCase{1000, nullptr, true, "1.0 kg"},
                      StockCase{2500, nullptr, false, "2.5 kg"}, StockCase{12500, "kg", true, "12.5 kg"},
                      StockCase{1250, "kg", false, "1.3 kg"}, StockCase{0, "kg", false, "0.0 kg"},
                      StockCase{-1500, "kg", true, "-1.5 kg"}, StockCase{-200, "kg", true, "-200 g"},
                      StockCase{3000, "litre", false, "3.0 litre"}, StockCase{750, "litre", true, "750 ml"},
                      StockCase{40, "piece", false, "40 pc"}, StockCase{1500, "gram", true, "1500 g"}));
}  // namespace
