#include "core/payments/PaymentFormRules.h"

#include "i18n/LocaleSettings.h"

#include <gtest/gtest.h>

using namespace zanvo;

namespace {

class PaymentForm : public ::testing::Test {
protected:
  void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
  void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

TEST_F(PaymentForm, ReadsMoneyWithAtMostTwoDecimals) {
  struct Case {
    const char* text;
    std::optional<double> amount;
  };
  const Case cases[] = {
      {"500", 500.0},        {" 12.5 ", 12.5}, {"0.01", 0.01},        {".5", 0.5},
      {"7.", 7.0},           {"", {}},         {"   ", {}},          {".", {}},
      {"1..2", {}},          {"1.2.3", {}},    {"10.555", {}},      {"999.999", {}},
      {"-5", {}},            {"1,000", {}},    {"abc", {}},         {"1e3", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaymentFormRules::parseAmount(c.text), c.amount) << c.text;
  }
}

TEST_F(PaymentForm, ButtonRule) {
  struct Case {
    const char* typed;
    double outstanding;
    bool disabled;
  };
  const Case cases[] = {
      // Nothing owed: disabled whatever is typed.
      {"", 0, true},
      {"100", 0, true},
      {"0.01", 0, true},
      {"100", -50, true},  // paid in advance
      // Equal to the outstanding: enabled; one paisa more: disabled.
      {"1000", 1000, false},
      {"1000.00", 1000, false},
      {"1000.01", 1000, true},
      {"0.01", 1000, false},
      // Unreadable texts count as 0.
      {"1..2", 1000, true},
      {"10.555", 1000, true},
      {"999.999", 1000, true},
      {"0", 1000, true},
      {"", 1000, true},
      // Float noise in the stored balance does not shut out the exact amount.
      {"0.3", 0.1 + 0.2, false},
  };
  for (const auto& c : cases) {
    PaymentFormRules form;
    form.amount = c.typed;
    EXPECT_EQ(form.isButtonDisabled(c.outstanding), c.disabled) << c.typed << " vs " << c.outstanding;
  }
}

// The due is shown in whole rupees: typing the figure shown settles the exact balance, and
// whenever the button is off the form can say why.
TEST_F(PaymentForm, TheDueAsShownSettlesTheExactBalance) {
  using Block = PaymentFormRules::SaveBlock;
  struct Case {
    const char* typed;
    double outstanding;
    double booked;
    Block block;
  };
  const Case cases[] = {
      {"146", 145.76, 145.76, Block::none},      // "Rs 146" shown, 146 taken
      {"146.00", 145.76, 145.76, Block::none},
      {"145", 145.26, 145.26, Block::none},      // "Rs 145" shown: no Rs 0.26 left open
      {"145.76", 145.76, 145.76, Block::none},
      {"100", 145.76, 100, Block::none},         // a part payment stays as typed
      {"145.50", 145.76, 145.50, Block::none},   // paisa typed are meant
      {"146.01", 145.76, 146.01, Block::aboveOutstanding},
      {"147", 145.76, 147, Block::aboveOutstanding},
      {"1000.01", 1000, 1000.01, Block::aboveOutstanding},
      {"1", 0.40, 1, Block::aboveOutstanding},   // "Rs 0" shown: 1 is more than that
      {"", 145.76, 0, Block::noAmount},
      {"0", 145.76, 0, Block::noAmount},
      {"1..2", 145.76, 0, Block::notAnAmount},
      {"10.555", 145.76, 0, Block::notAnAmount},
      {"146", 0, 146, Block::nothingOwed},
      {"", -50, 0, Block::nothingOwed},
  };
  for (const auto& c : cases) {
    PaymentFormRules form;
    form.settlesShownDue = true;
    form.amount = c.typed;
    EXPECT_DOUBLE_EQ(form.amountToBook(c.outstanding), c.booked) << c.typed << " vs " << c.outstanding;
    EXPECT_EQ(form.saveBlock(c.outstanding), c.block) << c.typed << " vs " << c.outstanding;
    EXPECT_EQ(form.isButtonDisabled(c.outstanding), c.block != Block::none) << c.typed;
    EXPECT_EQ(form.checkSave(c.outstanding, true, PaymentFormTexts::customer()).has_value(), c.block != Block::none)
        << c.typed;
  }
  // Without the setting (the vendor screen) the paisa count.
  PaymentFormRules strict;
  strict.amount = "146";
  EXPECT_DOUBLE_EQ(strict.amountToBook(145.76), 146);
  EXPECT_EQ(strict.saveBlock(145.76), PaymentFormRules::SaveBlock::aboveOutstanding);
}

TEST_F(PaymentForm, HydratesOnceOnTheFirstOutstandingAboveZero) {
  PaymentFormRules form;
  EXPECT_FALSE(form.wantsHydrate(0));
  EXPECT_TRUE(form.wantsHydrate(1234.5));
  EXPECT_TRUE(form.hydrate(1234.5));
  EXPECT_EQ(form.amount, "1234.50");
  // A later balance (a sync) never overwrites what is in the field.
  form.amount = "200";
  EXPECT_FALSE(form.wantsHydrate(99));
  EXPECT_FALSE(form.hydrate(99));
  EXPECT_EQ(form.amount, "200");
  // The cap follows the new balance all the same.
  EXPECT_TRUE(form.isButtonDisabled(150));
}

TEST_F(PaymentForm, QuickAmounts) {
  PaymentFormRules form;
  form.fillHalf(1001);
  EXPECT_EQ(form.amount, "500.50");
  form.fillFull(1001);
  EXPECT_EQ(form.amount, "1001.00");
  form.fillFull(1234567.899);  // a stored balance finer than a paisa is written as money
  EXPECT_EQ(form.amount, "1234567.90");
  form.fill500();
  EXPECT_EQ(form.amount, "500");
  EXPECT_TRUE(form.isButtonDisabled(300));  // below 500 owed: filled, but not allowed
  form.fill1000();
  EXPECT_EQ(form.amount, "1000");
}

TEST_F(PaymentForm, SaveChecksInOrder) {
  const auto texts = PaymentFormTexts::customer();
  struct Case {
    const char* typed;
    double outstanding;
    bool session;
    std::optional<QString> message;
  };
  const Case cases[] = {
      {"", 1000, false, "Enter an amount greater than 0."},
      {"10.555", 1000, false, "Enter an amount greater than 0."},
      {"1500", 1000, false, "Cannot exceed outstanding balance (Rs 1,000)."},
      {"500", 1000, false, "No active session."},
      {"500", 1000, true, std::nullopt},
  };
  for (const auto& c : cases) {
    PaymentFormRules form;
    form.amount = c.typed;
    const auto error = form.checkSave(c.outstanding, c.session, texts);
    ASSERT_EQ(error.has_value(), c.message.has_value()) << c.typed;
    if (!error) continue;
    EXPECT_EQ(error->message, *c.message);
    EXPECT_EQ(error->technical, *c.message);
    EXPECT_EQ(error->fate, WorkFate::notSaved);
  }
}

TEST_F(PaymentForm, VendorTextsWordTheCapTheirWay) {
  PaymentFormRules form;
  form.amount = "2000";
  EXPECT_EQ(form.checkSave(1000, true, PaymentFormTexts::vendor())->message, "Cannot exceed the amount owed (Rs 1,000).");
}

TEST_F(PaymentForm, FailedSaveKeepsWhatWasTyped) {
  PaymentFormRules form;
  form.amount = "250";
  form.notes = "  April ";
  form.method = "easypaisa";
  form.lastError = formRefusal("old");
  form.beginSave();
  EXPECT_TRUE(form.saving);
  EXPECT_FALSE(form.lastError);
  form.failSave(UserFacingError{.message = "Disk full", .fate = WorkFate::notSaved});
  form.endSave();
  EXPECT_FALSE(form.saving);
  EXPECT_EQ(form.lastError->message, "Disk full");
  EXPECT_EQ(form.amount, "250");
  EXPECT_EQ(form.method, "easypaisa");
  EXPECT_EQ(form.notesToStore(), QString("April"));
  form.notes = "   ";
  EXPECT_EQ(form.notesToStore(), std::nullopt);
}

TEST_F(PaymentForm, MethodsInOrderWithStoredCodes) {
  const auto methods = PaymentFormRules::methods();
  ASSERT_EQ(methods.size(), 4u);
  EXPECT_EQ(methods[0].code, "cash");
  EXPECT_EQ(methods[1].code, "card");
  EXPECT_EQ(methods[2].code, "easypaisa");
  EXPECT_EQ(methods[3].code, "bank_transfer");
  EXPECT_EQ(methods[3].label, "Bank");
  EXPECT_EQ(PaymentFormRules().method, "cash");
}

}  // namespace
