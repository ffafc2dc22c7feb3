/*
 * Checks the credit ledger from its pure rules up to stored rows. The first tests cover the date
 * range, filtering and running balances on hand-made entries, listed newest first; debits raise
 * what is owed and credits lower it. The CreditLedger tests then write movements and payments to a
 * database and read them back through providers, comparing the running balances with the account's
 * stored balance. They also hold a payment to one transaction, so an account and its first
 * movement are kept or dropped together.
 */
#include "support/RepoFixture.h"
#include "data/udhari/UdhariLedgerQueries.h"

using namespace zanvo;

namespace {

QDateTime utc(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC); }

CreditLedgerEntry entry(QString id, QString type, double amount, QDateTime at, std::optional<qint64> receipt = {},
                        std::optional<QString> description = {}, std::optional<QString> method = {}) {
  CreditLedgerEntry e;
  e.id = id;
  e.transactionType = type;
  e.amount = amount;
  e.occurredAt = at;
  e.receiptNumber = receipt;
  e.description = description;
  e.paymentMethod = method;
  return e;
}

// Three months back keeps the day number and lets a missing day run over into the next month: 31
// May 2025 gives 31 February, which is 3 days past the 28th, so 3 March. In 2024 February has 29
// days and the same step gives 2 March. Three-month starts drop the time of day, so 12:00 becomes
// midnight.
TEST(LedgerQuery, SinceFollowsTheUtcCalendar) {
  struct Case {
    const char* name;
    LedgerRange range;
    QDateTime now;
    std::optional<QDateTime> since;
  };
  const Case cases[] = {
      {"all has no start", LedgerRange::all, utc(2025, 5, 31), std::nullopt},
      {"three months from 31 May rolls into 3 March", LedgerRange::threeMonths, utc(2025, 5, 31, 12), utc(2025, 3, 3)},
      {"leap year rolls into 2 March", LedgerRange::threeMonths, utc(2024, 5, 31, 12), utc(2024, 3, 2)},
      {"plain day", LedgerRange::threeMonths, utc(2025, 7, 15, 8), utc(2025, 4, 15)},
      {"before January rolls into the previous year", LedgerRange::threeMonths, utc(2025, 2, 10), utc(2024, 11, 10)},
      {"this month", LedgerRange::thisMonth, utc(2025, 7, 15, 8), utc(2025, 7, 1)},
      // 02:00 on 1 August in Karachi is still 31 July in UTC.
      {"this month is the UTC month", LedgerRange::thisMonth, utc(2025, 7, 31, 21), utc(2025, 7, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LedgerQuery{.range = c.range}.since(c.now), c.since);
  }
}

TEST(LedgerQuery, ActiveAndCopy) {
  EXPECT_FALSE(LedgerQuery{}.isActive());
  // A search of blanks alone does not count as a filter.
  EXPECT_FALSE(LedgerQuery{.search = "   "}.isActive());
  EXPECT_TRUE(LedgerQuery{.search = "a"}.isActive());
  EXPECT_TRUE(LedgerQuery{.type = LedgerType::payments}.isActive());
  LedgerQuery q{.search = "x", .type = LedgerType::purchases};
  // An empty optional leaves that field as it was, so the search and type survive while the range
  // changes.
  EXPECT_EQ(q.copyWith(std::nullopt, std::nullopt, LedgerRange::thisMonth),
            (LedgerQuery{"x", LedgerType::purchases, LedgerRange::thisMonth}));
}

// Newest first, as the ledger gives them.
std::vector<CreditLedgerEntry> sample() {
  // Balances build from the last row up: 2000, then 1500 after the payment of 500, 2750, 3999.6
  // and, after the payment of 300, 3699.6.
  return withRunningBalances({
      entry("e5", "credit", 300, utc(2025, 7, 20), {}, "Payment", "cash"),
      entry("e4", "debit", 1249.60, utc(2025, 7, 2), 88, "Sale #88"),
      entry("e3", "debit", 1250, utc(2025, 6, 30), 3125, "Sale #3125"),
      entry("e2", "credit", 500, utc(2025, 4, 1), {}, "Paid 125 back", "easypaisa"),
      entry("e1", "debit", 2000, utc(2025, 3, 1), 7, "Sale #7"),
  });
}

// A filtered list gets balances summed over its own rows alone, starting from zero at the oldest
// match. Purchases thus run 2000, 3250, 4499.6, and payments go below zero. In the search for 125,
// e2 matches by its description, e3 by amount and receipt, and e4 because 1249.60 is matched as
// the rounded 1250. Three months before 25 July is 25 April, which leaves out e2 of 1 April.
TEST(LedgerFilter, TypeRangeAndSearch) {
  struct Case {
    const char* name;
    LedgerQuery query;
    std::vector<QString> ids;
    std::vector<double> balances;
  };
  const QDateTime now = utc(2025, 7, 25);
  const Case cases[] = {
      {"all keeps the ledger's balances", {}, {"e5", "e4", "e3", "e2", "e1"}, {3699.6, 3999.6, 2750, 1500, 2000}},
      {"purchases are the debits", {.type = LedgerType::purchases}, {"e4", "e3", "e1"}, {4499.6, 3250, 2000}},
      {"payments sum to negative totals", {.type = LedgerType::payments}, {"e5", "e2"}, {-800, -500}},
      {"search 125 finds amounts, receipts and descriptions",
       {.search = " 125 "}, {"e4", "e3", "e2"}, {1999.6, 750, -500}},
      {"search a payment method", {.search = "EASY"}, {"e2"}, {-500}},
      {"this month", {.range = LedgerRange::thisMonth}, {"e5", "e4"}, {949.6, 1249.6}},
      {"three months", {.range = LedgerRange::threeMonths}, {"e5", "e4", "e3"}, {2199.6, 2499.6, 1250}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = filterLedger(sample(), c.query, now);
    ASSERT_EQ(out.size(), c.ids.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].id, c.ids[i]);
      EXPECT_NEAR(out[i].balanceAfter, c.balances[i], 1e-9) << out[i].id.toStdString();
    }
  }
}

// With an anchor, the newest row takes the given balance and each older row is found by undoing
// the movement above it. Anchored on 1300 with a payment of 100 on top, the row below stood at
// 1300 + 100 = 1400. Without an anchor the sum starts from zero at the oldest row, which is right
// only when the list reaches back to the first movement.
TEST(LedgerBalances, AnchoredOnTheStoredBalanceWorkingBack) {
  std::vector<CreditLedgerEntry> e = {entry("b", "credit", 100, utc(2025, 1, 2)), entry("a", "debit", 400, utc(2025, 1, 1))};
  auto fromZero = withRunningBalances(e);
  auto anchored = withRunningBalances(e, 300.0);
  EXPECT_DOUBLE_EQ(fromZero[0].balanceAfter, 300);
  EXPECT_DOUBLE_EQ(fromZero[1].balanceAfter, 400);
  // A short ledger gives the same figures either way.
  EXPECT_EQ(fromZero, anchored);
  auto cut = withRunningBalances(e, 1300.0);  // older rows exist beyond the list
  EXPECT_DOUBLE_EQ(cut[0].balanceAfter, 1300);
  EXPECT_DOUBLE_EQ(cut[1].balanceAfter, 1400);
}

class CreditLedger : public test::RepoFixture {};

TEST_F(CreditLedger, LongLedgerRunningBalanceAgreesWithTheAccount) {
  auto& c = container();
  // 250 movements through the same writer every payment uses; only the newest 200 are read.
  db().writeTransaction([&](SqlExecutor& tx) {
    // Every third movement is a credit, so the account ends at 37450 - 18675 = 18775. The 50
    // oldest rows, which are not read back, add up to 2241; a ledger summed from zero over the 200
    // read would therefore end at 16534 and miss the account by that much.
    const QString acc = findOrCreateCreditAccount(tx, "shop1", "customer", "c1", now());
    for (int i = 0; i < 250; ++i) {
      // Movements lie an hour apart, so no two share a time and the newest-first order is settled,
      // with m249 on top.
      const QString at = isoTimestamp(utc(2024, 1, 1).addSecs(i * 3600));
      writeLedgerMovement(tx, LedgerMovement{"shop1", acc, i % 3 == 2 ? "credit" : "debit", double(100 + i), {}, {},
                                             {}, QString("m%1").arg(i), "u1"},
                          at);
    }
  });
  const auto account = c.read(creditAccountForCustomerProvider("c1")).value();
  ASSERT_TRUE(account.has_value());
  const auto ledger = c.read(creditLedgerProvider(account->id)).value();
  ASSERT_EQ(ledger.size(), 200u);
  EXPECT_EQ(*ledger.front().description, "m249");
  EXPECT_NEAR(ledger.front().balanceAfter, account->currentBalance, 1e-6);
  // Taking a row's own signed amount off its balance must give the balance of the next older row.
  for (size_t i = 0; i + 1 < ledger.size(); ++i)
    EXPECT_NEAR(ledger[i].balanceAfter - ledger[i].signedAmount(), ledger[i + 1].balanceAfter, 1e-6);

  // A payment re-emits the ledger, still anchored on the new balance.
  recordCustomerPayment({.shopId = "shop1", .customerId = "c1", .amount = 1000, .paymentMethod = "card",
                         .recordedByUserId = "u1"});
  // The generated amounts stop at 349, so 1000 on the front row can only be the new payment. The
  // account value read earlier is a copy and still holds the balance from before it.
  ASSERT_TRUE(test::waitUntil([&] { return c.read(creditLedgerProvider(account->id)).value().front().amount == 1000; }));
  const auto after = c.read(creditLedgerProvider(account->id)).value();
  EXPECT_NEAR(after.front().balanceAfter, account->currentBalance - 1000, 1e-6);
  EXPECT_NEAR(c.read(creditAccountForCustomerProvider("c1")).value()->currentBalance, account->currentBalance - 1000, 1e-6);
}

TEST_F(CreditLedger, FirstPaymentCreatesTheAccountInOneTransaction) {
  auto& c = container();
  EXPECT_EQ(c.read(creditAccountForCustomerProvider("c9")).value(), std::nullopt);
  recordCustomerPayment({.shopId = "shop1", .customerId = "c9", .amount = 250, .paymentMethod = "cash",
                         .recordedByUserId = "u1"});
  auto acc = db().get("SELECT * FROM credit_accounts");
  EXPECT_EQ(acc.text("direction"), "receivable");
  // With nothing owed beforehand the payment takes the balance below zero; the direction stays
  // receivable.
  EXPECT_DOUBLE_EQ(acc.real("current_balance"), -250);
  EXPECT_EQ(acc.text("created_at"), now());
  EXPECT_EQ(acc.text("last_activity_at"), now());
  auto t = db().get("SELECT * FROM credit_transactions");
  EXPECT_EQ(t.text("description"), "Payment");
  EXPECT_EQ(t.text("occurred_at"), now());
  // All of it went to the upload queue as one transaction.
  EXPECT_EQ(db().get("SELECT COUNT(DISTINCT tx_id) AS n FROM ps_crud").integer("n"), 1);
  // An amount of zero is refused with an exception.
  EXPECT_THROW(recordCustomerPayment({.shopId = "shop1", .customerId = "c9", .amount = 0, .paymentMethod = "cash",
                                      .recordedByUserId = "u1"}),
               std::invalid_argument);
  ASSERT_TRUE(test::waitUntil([&] { return c.read(creditAccountForCustomerProvider("c9")).value().has_value(); }));
}

TEST_F(CreditLedger, FailedPaymentLeavesNoAccount) {
  // The trigger makes the insert of the movement fail, so an account made for the same payment has
  // to be rolled back with it.
  db().execute("CREATE TEMP TRIGGER fail_ledger BEFORE INSERT ON credit_transactions BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_ANY_THROW(recordCustomerPayment({.shopId = "shop1", .customerId = "c1", .amount = 10, .paymentMethod = "cash",
                                          .recordedByUserId = "u1"}));
  EXPECT_TRUE(db().getAll("SELECT * FROM credit_accounts").empty());
}

TEST_F(CreditLedger, NoShopGivesNoAccount) {
  auto& c = container(std::nullopt);
  // The row matches the customer asked for, so an empty result comes from the container having no
  // shop and not from an empty table.
  insert("credit_accounts", {{"id", "a"}, {"shop_id", "shop1"}, {"counterparty_type", "customer"}, {"counterparty_id", "c1"}});
  auto v = c.read(creditAccountForCustomerProvider("c1"));
  ASSERT_TRUE(v.hasValue());
  EXPECT_EQ(v.value(), std::nullopt);
}

}  // namespace
