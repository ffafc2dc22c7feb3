/*
 * Vendor debts are seeded directly as account and receipt rows, paid through the two payment
 * functions, and compared with the rows left behind. An account payment is spread over the open
 * receipts from the oldest on, while a receipt payment touches one receipt and, where there is
 * one, the vendor's account. The ledger row, the receipts and the balance have to change together
 * or not at all. The last two tests insert accounts only and look at what the payable providers
 * make of them.
 */
#include "support/RepoFixture.h"
#include "data/vendors/VendorPayableQueries.h"

using namespace zanvo;

namespace {

struct ReceiptSpec {
  double total;
  double paid;
  QString status;
};
struct ReceiptAfter {
  double paid;
  QString status;
  bool touched;  // carries the payment's method and time
};
// One row of the payment table: the state before, the amount offered and the state expected after.
// Entries in after match receipts by position.
struct AccountPaymentCase {
  const char* name;
  std::optional<double> balance;  // none: the vendor has no account
  std::vector<ReceiptSpec> receipts;
  double amount;
  std::vector<ReceiptAfter> after;
  std::optional<double> credit;  // the one ledger row written, none when nothing is written
  std::optional<double> balanceAfter;
};

class VendorPayables : public test::RepoFixture {
protected:
  // Writes the vendor, an account if the case has a balance, and receipts r0, r1 and so on. Other
  // tests use it too and fill only the balance and the receipts.
  void seed(const AccountPaymentCase& c) {
    insert("vendors", {{"id", "v1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}});
    if (c.balance)
      insert("credit_accounts", {{"id", "acc1"}, {"shop_id", "shop1"}, {"counterparty_type", "vendor"},
                                 {"counterparty_id", "v1"}, {"direction", "payable"}, {"current_balance", *c.balance},
                                 {"last_activity_at", "2025-01-01T00:00:00.000Z"}});
    // The day of receiving rises with the index, so r0 is the oldest. The method "old" and the
    // early updated_at are markers that show later whether a payment touched the row.
    for (size_t i = 0; i < c.receipts.size(); ++i)
      insert("stock_receipts", {{"id", QString("r%1").arg(i)}, {"shop_id", "shop1"}, {"vendor_id", "v1"},
                                {"received_at", QString("2025-02-0%1T10:00:00.000Z").arg(i + 1)},
                                {"total_cost", c.receipts[i].total}, {"amount_paid", c.receipts[i].paid},
                                {"payment_status", c.receipts[i].status}, {"payment_method", "old"},
                                {"updated_at", "2025-02-01T00:00:00.000Z"}});
  }
};

TEST_F(VendorPayables, AccountPaymentSettlesOpenReceiptsOldestFirst) {
  // In the first case 1500 is cut to the balance of 1000: r0 takes 600 and r1 the other 400 of its
  // 700. In the second only 300 + 150 is due on receipts, yet the full 1000 is booked and the
  // balance falls to 4000. In the third r0 has nothing due, so it keeps even its "partial" status
  // and the 300 goes to r1.
  const std::vector<AccountPaymentCase> cases = {
      {"capped at balance, second receipt partial", 1000, {{600, 0, "unpaid"}, {700, 0, "unpaid"}}, 1500,
       {{600, "paid", true}, {400, "partial", true}}, 1000, 0},
      {"receipts add up to less than the payment", 5000, {{300, 0, "unpaid"}, {200, 50, "partial"}}, 1000,
       {{300, "paid", true}, {200, "paid", true}}, 1000, 4000},
      {"receipt with nothing due is passed over", 1000, {{500, 500, "partial"}, {400, 0, "unpaid"}}, 300,
       {{500, "partial", false}, {300, "partial", true}}, 300, 700},
      {"zero amount changes nothing", 1000, {{600, 0, "unpaid"}}, 0, {{0, "unpaid", false}}, std::nullopt, 1000},
      {"no account changes nothing", std::nullopt, {{600, 0, "unpaid"}}, 500, {{0, "unpaid", false}}, std::nullopt,
       std::nullopt},
      {"zero balance changes nothing", 0, {{600, 0, "unpaid"}}, 500, {{0, "unpaid", false}}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case seeds the same ids, so it needs a fresh store.
    TearDown();
    SetUp();
    seed(c);
    recordVendorAccountPayment({.amount = c.amount, .description = std::nullopt, .paymentMethod = "easypaisa",
                                .shopId = "shop1", .recordedByUserId = "u1", .vendorId = "v1"});
    for (size_t i = 0; i < c.after.size(); ++i) {
      auto r = db().get("SELECT * FROM stock_receipts WHERE id = ?", {QString("r%1").arg(i)});
      EXPECT_DOUBLE_EQ(r.real("amount_paid"), c.after[i].paid) << "receipt " << i;
      EXPECT_EQ(r.text("payment_status"), c.after[i].status) << "receipt " << i;
      // A receipt that got no money must keep its old method and time, not just its amount.
      EXPECT_EQ(r.text("payment_method"), c.after[i].touched ? "easypaisa" : "old") << "receipt " << i;
      EXPECT_EQ(r.text("updated_at"), c.after[i].touched ? now() : "2025-02-01T00:00:00.000Z") << "receipt " << i;
    }
    auto rows = db().getAll("SELECT * FROM credit_transactions");
    // A payment of nothing, or against no account or a zero balance, leaves no ledger row behind.
    if (c.credit) {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].text("transaction_type"), "credit");
      EXPECT_DOUBLE_EQ(rows[0].real("amount"), *c.credit);
      EXPECT_EQ(rows[0].text("payment_method"), "easypaisa");
      EXPECT_EQ(rows[0].text("description"), "Vendor payment");
      // An account payment may cover several receipts, so its ledger row names none of them.
      EXPECT_TRUE(rows[0].isNull("stock_receipt_id"));
      EXPECT_EQ(rows[0].text("occurred_at"), now());
      EXPECT_EQ(rows[0].text("created_at"), now());
    } else {
      EXPECT_TRUE(rows.empty());
    }
    if (c.balanceAfter) {
      auto acc = db().get("SELECT * FROM credit_accounts WHERE id = 'acc1'");
      EXPECT_DOUBLE_EQ(acc.real("current_balance"), *c.balanceAfter);
      // The account's activity time moves only when a ledger row was written.
      EXPECT_EQ(acc.text("last_activity_at"), c.credit ? now() : "2025-01-01T00:00:00.000Z");
    }
  }
}

TEST_F(VendorPayables, ReceiptPaymentRecordsOnlyWhatIsDueInCash) {
  AccountPaymentCase c{"", 900, {{900, 200, "partial"}}, 0, {}, {}, {}};
  seed(c);
  // Of the 5000 offered only 900 - 200 = 700 is due, so the receipt ends at 900 paid, the ledger
  // holds 700 and the balance goes from 900 to 200. No method is passed, and cash is recorded.
  recordVendorReceiptPayment({.amount = 5000, .stockReceiptId = "r0", .shopId = "shop1", .recordedByUserId = "u1",
                              .vendorId = "v1"});
  auto r = db().get("SELECT * FROM stock_receipts WHERE id = 'r0'");
  EXPECT_DOUBLE_EQ(r.real("amount_paid"), 900);
  EXPECT_EQ(r.text("payment_status"), "paid");
  EXPECT_EQ(r.text("payment_method"), "cash");
  auto t = db().get("SELECT * FROM credit_transactions");
  EXPECT_DOUBLE_EQ(t.real("amount"), 700);
  EXPECT_EQ(t.text("stock_receipt_id"), "r0");
  EXPECT_EQ(t.text("payment_method"), "cash");
  EXPECT_DOUBLE_EQ(db().get("SELECT current_balance FROM credit_accounts").real("current_balance"), 200);
}

TEST_F(VendorPayables, ReceiptPaymentWithoutVendorAccountOnlyUpdatesTheReceipt) {
  AccountPaymentCase c{"", std::nullopt, {{1000, 0, "unpaid"}}, 0, {}, {}, {}};
  seed(c);
  // With no account there is no balance to lower, so no ledger row is written and no account is
  // opened; the receipt still takes the 400.
  recordVendorReceiptPayment({.amount = 400, .stockReceiptId = "r0", .shopId = "shop1", .recordedByUserId = "u1",
                              .vendorId = "v1"});
  auto r = db().get("SELECT * FROM stock_receipts WHERE id = 'r0'");
  EXPECT_DOUBLE_EQ(r.real("amount_paid"), 400);
  EXPECT_EQ(r.text("payment_status"), "partial");
  EXPECT_TRUE(db().getAll("SELECT * FROM credit_transactions").empty());
  EXPECT_TRUE(db().getAll("SELECT * FROM credit_accounts").empty());
}

TEST_F(VendorPayables, FailedPaymentRollsBackEveryChange) {
  AccountPaymentCase c{"", 1000, {{600, 0, "unpaid"}}, 0, {}, {}, {}};
  seed(c);
  // The ledger insert, which comes after the receipt update, fails.
  db().execute("CREATE TEMP TRIGGER fail_ledger BEFORE INSERT ON credit_transactions BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
  // By the time the trigger aborts the insert, the receipt has already been updated, so the old
  // values below can only come from a rollback of the whole transaction.
  EXPECT_ANY_THROW(recordVendorAccountPayment({.amount = 500, .description = std::nullopt, .paymentMethod = "cash",
                                               .shopId = "shop1", .recordedByUserId = "u1", .vendorId = "v1"}));
  auto r = db().get("SELECT * FROM stock_receipts WHERE id = 'r0'");
  EXPECT_DOUBLE_EQ(r.real("amount_paid"), 0);
  EXPECT_EQ(r.text("payment_status"), "unpaid");
  EXPECT_DOUBLE_EQ(db().get("SELECT current_balance FROM credit_accounts").real("current_balance"), 1000);
}

TEST_F(VendorPayables, ProvidersFollowTheAccountsOfTheShop) {
  auto& c = container();
  insert("credit_accounts", {{"id", "a1"}, {"shop_id", "shop1"}, {"counterparty_type", "vendor"}, {"counterparty_id", "v1"},
                             {"current_balance", 1500.0}});
  // An account at 0 stays out of the map and out of the count in the totals.
  insert("credit_accounts", {{"id", "a2"}, {"shop_id", "shop1"}, {"counterparty_type", "vendor"}, {"counterparty_id", "v2"},
                             {"current_balance", 0.0}});
  // This account belongs to another shop, so its 99 must not reach the totals.
  insert("credit_accounts", {{"id", "a3"}, {"shop_id", "shop2"}, {"counterparty_type", "vendor"}, {"counterparty_id", "v3"},
                             {"current_balance", 99.0}});
  EXPECT_DOUBLE_EQ(c.read(vendorPayableProvider("v1")).value(), 1500);
  // A vendor without an account reads as owing 0, not as an error.
  EXPECT_DOUBLE_EQ(c.read(vendorPayableProvider("nobody")).value(), 0);
  EXPECT_EQ(c.read(vendorPayablesMapProvider).value(), (QMap<QString, double>{{"v1", 1500}}));
  EXPECT_EQ(c.read(vendorPayableTotalsProvider).value(), (VendorPayableTotals{1, 1500}));
  EXPECT_EQ(c.read(vendorCreditAccountProvider("v1")).value(), (CreditAccount{"a1", 1500}));

  recordVendorAccountPayment({.amount = 500, .description = "note", .paymentMethod = "cash", .shopId = "shop1",
                              .recordedByUserId = "u1", .vendorId = "v1"});
  // The providers follow the store with a delay, so the new balance of 1500 - 500 is waited for
  // and not read at once.
  ASSERT_TRUE(test::waitUntil([&] { return c.read(vendorPayableProvider("v1")).value() == 1000; }));
  EXPECT_EQ(c.read(vendorPayableTotalsProvider).value(), (VendorPayableTotals{1, 1000}));
  auto ledger = c.read(vendorLedgerProvider("a1")).value();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].description, "note");
}

// Vendor balances are sums of real rupees that binary floats hold only nearly; each balance
// and their total are read in whole paisa.
TEST_F(VendorPayables, BalancesAreReadInWholePaisa) {
  struct Case {
    const char* vendor;
    double stored;
    double payable;
  };
  const Case cases[] = {
      {"v1", 10.06 + 15.50 - 25.56, 0},     // 3.55e-15 after paying off
      {"v2", 17.40 - 6.90, 10.50},          // held as 10.4999...
      {"v3", 0.10 + 0.20, 0.30},            // held as 0.30000000000000004
      {"v4", 88.89999999999999, 88.90},     // 7 x 12.70 received
  };
  auto& c = container();
  QMap<QString, double> map;
  for (const Case& k : cases) {
    insert("credit_accounts", {{"id", QString("a-") + k.vendor}, {"shop_id", "shop1"}, {"counterparty_type", "vendor"},
                               {"counterparty_id", k.vendor}, {"current_balance", k.stored}});
    // Vendors whose balance comes to 0 paisa are missing from the map, so v1 with its tiny
    // remainder is left out.
    if (k.payable > 0) map.insert(k.vendor, k.payable);
  }
  // The comparison is exact on purpose. EXPECT_DOUBLE_EQ allows a few units in the last place and
  // would accept 0.30000000000000004 as 0.30.
  for (const Case& k : cases) EXPECT_EQ(c.read(vendorPayableProvider(k.vendor)).value(), k.payable) << k.vendor;
  EXPECT_EQ(c.read(vendorPayablesMapProvider).value(), map);
  // 10.50 + 0.30 + 88.90 = 99.70 over three vendors; v1 is not counted.
  EXPECT_EQ(c.read(vendorPayableTotalsProvider).value(), (VendorPayableTotals{3, 99.70}));
}

}  // namespace
