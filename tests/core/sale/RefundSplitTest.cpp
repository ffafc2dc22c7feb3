/*
 * Checks how a refund's total is divided between a ledger credit and cash, and how such amounts
 * are written. A split exists only for a return with the method "udhari"; the other cases expect
 * none.
 */
#include "core/sale/RefundSplit.h"

#include <gtest/gtest.h>

using namespace zanvo;

TEST(RefundSplit, TheAccountPartIsTheLedgerCreditAndTheRestIsCash) {
  struct Case {
    const char* what;
    bool isReturn;
    const char* method;
    double total;
    std::optional<double> credit;
    std::optional<RefundSplit> split;
  };
  // The credit is capped at the total, so 90 against 80 leaves no cash. In doubles 0.3 - 0.1 falls
  // just short of 0.2, which the inexact case covers.
  const Case cases[] = {
      {"part-paid udhari", true, "udhari", 80, 17.5, RefundSplit{17.5, 62.5}},
      {"nothing paid", true, "udhari", 80, 80, RefundSplit{80, 0}},
      {"no credit written", true, "udhari", 80, std::nullopt, RefundSplit{0, 80}},
      {"credit above the total", true, "udhari", 80, 90, RefundSplit{80, 0}},
      {"inexact sums", true, "udhari", 0.3, 0.1, RefundSplit{0.1, 0.2}},
      {"a cash refund", true, "cash", 80, std::nullopt, std::nullopt},
      {"a sale", false, "udhari", 80, 17.5, std::nullopt},
  };
  for (const auto& k : cases) {
    const auto got = udhariRefundSplit(k.isReturn, k.method, k.total, k.credit);
    EXPECT_EQ(got, k.split) << k.what;
  }
}

// Decimals appear only when there are paisa to show, so 80 stays "Rs 80".
TEST(RefundSplit, AmountsKeepTheirPaisa) {
  EXPECT_EQ(formatPkrWithPaisa(17.5), "Rs 17.50");
  EXPECT_EQ(formatPkrWithPaisa(62.5), "Rs 62.50");
  EXPECT_EQ(formatPkrWithPaisa(80), "Rs 80");
  EXPECT_EQ(formatPkrWithPaisa(1234.05), "Rs 1,234.05");
  EXPECT_EQ(formatPkrWithPaisa(-0.07), "Rs -0.07");
  EXPECT_EQ(formatPkrWithPaisa(0.1 + 0.2), "Rs 0.30");
}
