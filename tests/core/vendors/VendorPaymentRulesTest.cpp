// The vendor payment form on the shared payment rules, settled in whole paisa: receivings
// store unrounded products, so what is owed is compared to the paisa.
#include "core/payments/PaymentFormRules.h"
#include "core/vendors/VendorPaymentRules.h"

#include <gtest/gtest.h>

using namespace zanvo;

TEST(VendorPaymentRules, ButtonRuleComparesInWholePaisa) {
  const double owed = 7 * 12.70;  // 88.89999999999999 as stored
  struct Case {
    const char* text;
    double owed;
    bool disabled;
  };
  const Case cases[] = {
      {"88.90", owed, false},  // the full amount, pre-filled or from "Full"
      {"88.91", owed, true},
      {"88.89", owed, false},
      {"", owed, true},
      {"0", owed, true},
      {"1.2.3", owed, true},
      {"50", 0, true},
      {"0.01", 8.9e-16, true},  // a left-over of float noise owes nothing
      {"1000", 999.99, true},
  };
  for (const auto& c : cases) {
    PaymentFormRules form;
    form.amount = QString::fromUtf8(c.text);
    EXPECT_EQ(form.isButtonDisabled(c.owed), c.disabled) << c.text << " " << c.owed;
  }
}

TEST(VendorPaymentRules, RefusalsInTheVendorsWordsAndFieldTexts) {
  const double owed = 7 * 12.70;
  PaymentFormRules form;
  EXPECT_EQ(form.checkSave(100, true, PaymentFormTexts::vendor())->message, QStringLiteral("Enter an amount greater than 0."));
  form.amount = "89";
  EXPECT_EQ(form.checkSave(owed, true, PaymentFormTexts::vendor())->message,
            QStringLiteral("Cannot exceed the amount owed (Rs 89)."));
  EXPECT_TRUE(form.hydrate(owed));
  EXPECT_EQ(form.amount, QStringLiteral("88.90"));
  EXPECT_EQ(form.checkSave(owed, true, PaymentFormTexts::vendor()), std::nullopt);
  EXPECT_EQ(form.checkSave(owed, false, PaymentFormTexts::vendor())->message, QStringLiteral("No active session."));
  form.fillHalf(1250);
  EXPECT_EQ(form.amount, QStringLiteral("625.00"));
  EXPECT_EQ(dueFieldText(600), QStringLiteral("600"));
  EXPECT_EQ(dueFieldText(3 * 1.01), QStringLiteral("3.03"));
  EXPECT_DOUBLE_EQ(receiptDue(3 * 1.01, 3.03), 0);
  EXPECT_DOUBLE_EQ(receiptDue(1000, 1400), 0);
  EXPECT_FALSE(owesSomething(8.9e-16));
}
