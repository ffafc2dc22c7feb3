// Unrounded receiving totals paid in full leave nothing owed: the payable balance, every
// receipt's status and the payables card all settle in whole paisa.
#include "data/SaleFixture.h"
#include "data/vendors/VendorPayableQueries.h"
#include "data/vendors/ReceiveService.h"
#include "core/payments/PaymentFormRules.h"
#include "core/vendors/VendorPaymentRules.h"

namespace zanvo::test {
namespace {

// Goods are received on credit through recordReceiving, paid for through the vendor payment
// functions, and the debt is then read back through the providers and plain SQL. Every call of
// receive makes its own product and size and moves the clock on, so a payment finds its receipts
// in a known order. The pay-in-full test takes its amount from the payment form, so reading,
// filling, checking and posting have to agree to the paisa.
class PayablesInPaisa : public SaleTest {
protected:
  void SetUp() override {
    SaleTest::SetUp();
    insert("vendors", {{"id", "v1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}});
  }
  // One unpaid receiving of `pieces` x `cost` of a fresh size.
  void receive(qint64 pieces, double cost) {
    const QString id = QStringLiteral("s%1").arg(++sizes_);
    addProduct("p" + id, "Item " + id);
    addSize(id, "p" + id, "1", 10, 0);
    ReceivingCartState cart;
    cart.lines.push_back(ReceivingLine{newId(), product("p" + id), size(id), pieces, std::nullopt, cost, std::nullopt});
    recordReceiving(localStore(), {"shop1", "u1"}, cart, false, "v1");
    clock_->advanceMs(1000);  // oldest first needs distinct times
  }
  double owed() { return valueOf(vendorPayableProvider("v1")); }
  int sizes_ = 0;
};

TEST_F(PayablesInPaisa, PayingTheFullAmountSettlesEverything) {
  struct Case {
    const char* name;
    std::vector<std::pair<qint64, double>> receipts;
  };
  const Case cases[] = {
      {"7 x 12.70", {{7, 12.70}}},
      {"3 x 1.01 twice", {{3, 1.01}, {3, 1.01}}},
  };
  for (const auto& c : cases) {
    // Each case needs an empty store, so the fixture is rebuilt by hand; the framework's own SetUp
    // and TearDown still wrap the whole loop.
    TearDown();
    SetUp();
    for (const auto& [pieces, cost] : c.receipts) receive(pieces, cost);
    // Adding 12.70 seven times in binary can land just under 88.90, so the balance has to come
    // back already in whole paisa.
    const double before = owed();
    PaymentFormRules form;
    form.fillFull(before);  // what "Full" and the pre-fill put in
    ASSERT_FALSE(form.isButtonDisabled(before)) << c.name;
    ASSERT_EQ(form.checkSave(before, true, PaymentFormTexts::vendor()), std::nullopt) << c.name;
    recordVendorAccountPayment({form.typedAmount(), std::nullopt, "cash", "shop1", "u1", "v1"});

    EXPECT_FALSE(owesSomething(owed())) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_receipts WHERE payment_status <> 'paid'"), 0) << c.name;
    EXPECT_EQ(valueOf(vendorPayableTotalsProvider).count, 0) << c.name;
    EXPECT_TRUE(valueOf(vendorPayablesMapProvider).isEmpty()) << c.name;
  }
}

TEST_F(PayablesInPaisa, ReceiptPaymentOfTheDueMarksItPaid) {
  receive(7, 12.70);
  const QString receipt = localStore().get("SELECT id FROM stock_receipts").text("id");
  // The typed 88.90 need not equal the stored total bit for bit, yet the receipt must not stay
  // partial over the difference.
  recordVendorReceiptPayment({88.90, receipt, "shop1", "u1", "v1"});
  const Row r = localStore().get("SELECT payment_status, amount_paid FROM stock_receipts");
  EXPECT_EQ(r.text("payment_status"), "paid");
  EXPECT_DOUBLE_EQ(r.real("amount_paid"), 88.90);
  EXPECT_FALSE(owesSomething(owed()));
}

TEST_F(PayablesInPaisa, PartPaymentsStillSpreadOldestFirst) {
  receive(3, 1.01);
  receive(3, 1.01);
  // Each receipt totals 3.03. The older takes 3.03 of the 4.00, the newer gets the remaining 0.97,
  // and 6.06 - 4.00 leaves 2.06 owed.
  recordVendorAccountPayment({4.00, std::nullopt, "card", "shop1", "u1", "v1"});
  const Rows rs = rows("SELECT payment_status, amount_paid FROM stock_receipts ORDER BY received_at");
  EXPECT_EQ(rs[0].text("payment_status"), "paid");
  EXPECT_EQ(rs[1].text("payment_status"), "partial");
  EXPECT_DOUBLE_EQ(rs[1].real("amount_paid"), 0.97);
  EXPECT_EQ(PaymentFormRules::amountText(owed()), "2.06");
}

}  // namespace
}  // namespace zanvo::test
