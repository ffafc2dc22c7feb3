// Typed quantities and amounts: what is refused, with which sentence.
#include "core/sale/SaleInput.h"
#include "i18n/Strings.h"

#include <gtest/gtest.h>

using namespace zanvo;

TEST(SaleInput, TypedPieceQuantities) {
  const auto& s = t().sale;
  struct Case {
    QString text;
    std::optional<qint64> value;
    QString error;
  };
  // Surrounding spaces and leading zeros are accepted. A refusal names its own cause, so "-2" is
  // not positive rather than not a number, and a run of digits too long for qint64 is still
  // reported as too large.
  const Case cases[] = {
      {"3", 3, {}},
      {"  12 ", 12, {}},
      {"007", 7, {}},
      {QString::fromUtf8("۱۲"), 12, {}},  // Extended Arabic-Indic digits
      {"999999", 999999, {}},
      {"", std::nullopt, s.quantityNotNumber},
      {"abc", std::nullopt, s.quantityNotNumber},
      {"3kg", std::nullopt, s.quantityNotNumber},
      {"-2", std::nullopt, s.quantityNotPositive},
      {"0", std::nullopt, s.quantityNotPositive},
      {"2.5", std::nullopt, s.quantityNotWhole},
      {"1000000", std::nullopt, s.quantityTooLarge({.max = "999,999"})},
      {"99999999999999999999999", std::nullopt, s.quantityTooLarge({.max = "999,999"})},
  };
  for (const auto& c : cases) {
    const ParsedQuantity q = parsePieceQuantity(c.text);
    EXPECT_EQ(q.value, c.value) << c.text.toStdString();
    EXPECT_EQ(q.error, c.error) << c.text.toStdString();
  }
}

TEST(SaleInput, WeighedQuantitiesAllowTheKeypadsEightDigits) {
  // The limit here is 99,999,999, well above the 999,999 allowed for pieces.
  EXPECT_EQ(parseWeighedQuantity("99999999").value, 99999999);
  EXPECT_FALSE(parseWeighedQuantity("100000000").ok());
  EXPECT_FALSE(weighedQuantityProblem(750).has_value());
  EXPECT_EQ(weighedQuantityProblem(-750), t().sale.quantityNotPositive);
}

// Both amounts are compared in whole paisa: 1000.004 rounds to 100,000 paisa and passes, while
// 1000.01 is one paisa over. Comparisons with NaN are false, so it needs a check of its own.
TEST(SaleInput, AmountPaidNotAboveTheBill) {
  EXPECT_FALSE(amountPaidProblem(500, 1000));
  EXPECT_FALSE(amountPaidProblem(1000, 1000));
  EXPECT_FALSE(amountPaidProblem(1000.004, 1000));  // the same to the paisa
  EXPECT_FALSE(amountPaidProblem(-10, 1000));       // counts as nothing paid
  EXPECT_EQ(amountPaidProblem(1000.01, 1000), t().checkout.paidAboveTotal({.total = "Rs 1,000"}));
  EXPECT_EQ(amountPaidProblem(std::nan(""), 1000), t().checkout.amountNotNumber);
}

TEST(SaleInput, RefusalsAreShownNotReported) {
  const SaleRefusedError refused(t().sale.quantityNotPositive);
  const auto shown = saleRefusalForUser(refused);
  // An assertion that stops the test, because the next lines dereference the result.
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->message, t().sale.quantityNotPositive);
  EXPECT_EQ(shown->fate, WorkFate::notSaved);
  // Another kind of error gives no message for the user, even though it carries a text.
  EXPECT_FALSE(saleRefusalForUser(InvalidStateError("Cart is empty")));
}
