// The vendor payment form's rules, settled in whole paisa.
#include "core/vendors/VendorPaymentRules.h"

#include <gtest/gtest.h>

using namespace zanvo;

TEST(VendorPaymentRules, ButtonRuleComparesInWholePaisa) {
  const double owed = 7 * 12.70;  // 88.89999999999999 as stored
  struct Case {
    const char* text;
    double owed;
    bool saving;
    bool disabled;
  };
  const Case cases[] = {
      {"88.90", owed, false, false},  // the full amount, pre-filled or from "Full"
      {"88.91", owed, false, true},
      {"88.89", owed, false, false},
      {"", owed, false, true},
      {"0", owed, false, true},
      {"1.2.3", owed, false, true},
      {"50", owed, true, true},
      {"50", 0, false, true},
      {"0.01", 8.9e-16, false, true},  // a left-over of float noise owes nothing
      {"1000", 999.99, false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paymentButtonDisabled(QString::fromUtf8(c.text), c.owed, c.saving), c.disabled) << c.text << " " << c.owed;
}

TEST(VendorPaymentRules, RefusalsAndFieldTexts) {
  EXPECT_EQ(paymentRefusal(QStringLiteral(""), 100), QStringLiteral("Enter an amount greater than 0."));
  EXPECT_EQ(paymentRefusal(QStringLiteral("89"), 7 * 12.70), QStringLiteral("Cannot exceed the amount owed (Rs 89)."));
  EXPECT_EQ(paymentRefusal(paymentFieldText(7 * 12.70), 7 * 12.70), std::nullopt);
  EXPECT_EQ(paymentFieldText(7 * 12.70), QStringLiteral("88.90"));
  EXPECT_EQ(paymentFieldText(1250 / 2.0), QStringLiteral("625.00"));
  EXPECT_EQ(dueFieldText(600), QStringLiteral("600"));
  EXPECT_EQ(dueFieldText(3 * 1.01), QStringLiteral("3.03"));
  EXPECT_DOUBLE_EQ(receiptDue(3 * 1.01, 3.03), 0);
  EXPECT_DOUBLE_EQ(receiptDue(1000, 1400), 0);
  EXPECT_FALSE(owesSomething(8.9e-16));
}
