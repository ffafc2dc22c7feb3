/*
 * Checks the list of customers who owe money and the totals beside it. The first tests fix the
 * in-memory rules for age, search, filter and order on values built by hand. The Udhari tests
 * store customers and accounts, set the shared query and read the list and totals back through
 * providers. The totals cover every open account of the shop and ignore the query, while the list
 * follows it and leaves out deleted customers. The last test uses the in-memory rules as the
 * yardstick for the rows that SQL returns.
 */
#include "support/RepoFixture.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "data/customers/CustomerQueries.h"
#include "data/udhari/UdhariOverviewQueries.h"

using namespace zanvo;

namespace {

// A fixed present, passed to the rules or set on the fixture's clock, so that ages in days come
// out the same on every run.
const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);

// Takes the balance before the limit, while UdhariCustomer is filled with the limit first. Both
// are doubles, so swapping them would compile without a word.
UdhariCustomer debtor(QString id, QString name, double balance, double limit, std::optional<QDateTime> last,
                      QString phone = "03000000000") {
  return UdhariCustomer{id, name, phone, limit, balance, last};
}

// Days are cut towards zero, not rounded: 29 days 23 hours is 29 and not yet overdue, and an hour
// ahead of the clock is 0 rather than -1. A customer with no activity has no day count and is not
// overdue.
TEST(UdhariCustomer, OverdueFromThirtyWholeDays) {
  struct Case {
    const char* name;
    std::optional<QDateTime> last;
    std::optional<qint64> days;
    bool overdue;
  };
  const Case cases[] = {
      {"30 days", kNow.addDays(-30), 30, true},
      {"29 days 23 hours", kNow.addDays(-30).addSecs(3600), 29, false},
      {"never active", std::nullopt, std::nullopt, false},
      {"less than a day ahead", kNow.addSecs(3600), 0, false},
      {"two days ahead", kNow.addDays(2), -2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = debtor("c", "n", 100, 0, c.last);
    EXPECT_EQ(d.daysSinceActivity(kNow), c.days);
    EXPECT_EQ(d.isOverdue(kNow), c.overdue);
  }
}

TEST(UdhariQuery, SearchFilterAndOrder) {
  const std::vector<UdhariCustomer> all = {
      debtor("a", "Ali Kiryana Store (Ali)", 500, 400, kNow.addDays(-40), "03001234567"),
      debtor("b", "bilal", 900, 0, kNow.addDays(-2), "03111234567"),
      debtor("c", "Chand", 200, 5000, std::nullopt, "04299999999"),
      debtor("d", "Dua", 700, 600, kNow.addDays(-31), "03335550300"),
  };
  struct Case {
    const char* name;
    UdhariQuery query;
    QStringList ids;
  };
  // Without a sort the largest balance comes first. Chand has no activity time and comes last in
  // both time orders, since the missing time is read as now for oldest first and as 1970 for
  // recent first. A limit of 0 means none, so bilal with 900 is not over it. The search 0300 finds
  // Ali at the start of the number and Dua at its end.
  const Case cases[] = {
      {"amount", {}, {"b", "d", "a", "c"}},
      {"oldest: no activity counts as now", {.sort = UdhariSort::oldestFirst}, {"a", "d", "b", "c"}},
      {"recent: no activity counts as 1970", {.sort = UdhariSort::recentFirst}, {"b", "d", "a", "c"}},
      {"name ignores case", {.sort = UdhariSort::nameAsc}, {"a", "b", "c", "d"}},
      {"overdue", {.filter = UdhariFilter::overdue}, {"d", "a"}},
      {"over limit needs a limit", {.filter = UdhariFilter::overLimit}, {"d", "a"}},
      {"search a shop name", {.search = "  KIRYANA "}, {"a"}},
      {"search digits anywhere in the phone", {.search = "0300"}, {"d", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList ids;
    for (const auto& d : applyUdhariQuery(all, c.query, kNow)) ids << d.customerId;
    EXPECT_EQ(ids, c.ids);
  }
}

class Udhari : public test::RepoFixture {};

// Four accounts separate the list from the totals: one live debtor, one balance of zero, one
// deleted customer and one of another shop. The list shows just the first, while the totals add
// the deleted customer's debt, 1500 + 300 = 1800 over 2 accounts.
TEST_F(Udhari, ListsLiveDebtorsAndTotalsEveryOpenAccount) {
  clock_->set(kNow);
  auto account = [&](QString id, QString customer, double balance, QString shop = "shop1") {
    insert("credit_accounts", {{"id", id}, {"shop_id", shop}, {"counterparty_type", "customer"}, {"counterparty_id", customer},
                               {"current_balance", balance}, {"last_activity_at", isoTimestamp(kNow.addDays(-35))}});
  };
  insert("customers", {{"id", "c1"}, {"shop_id", "shop1"}, {"name", "Ali"}, {"phone", "0300"}, {"customer_type", "shop"},
                       {"business_name", " Kiryana "}, {"credit_limit", 1000.0}});
  insert("customers", {{"id", "c2"}, {"shop_id", "shop1"}, {"name", "Zero"}, {"phone", "0301"}});
  insert("customers", {{"id", "c3"}, {"shop_id", "shop1"}, {"name", "Gone"}, {"phone", "0302"},
                       {"deleted_at", "2025-01-01T00:00:00.000Z"}});
  account("a1", "c1", 1500);
  account("a2", "c2", 0);
  account("a3", "c3", 300);
  account("a4", "c9", 50, "shop2");
  auto& c = container();
  const auto list = c.read(udhariCustomersProvider).value();
  ASSERT_EQ(list.size(), 1u);
  // The business name is trimmed and put before the customer's own name.
  EXPECT_EQ(list[0].name, "Kiryana (Ali)");
  EXPECT_TRUE(list[0].isOverdue(kNow));
  EXPECT_EQ(c.read(udhariTotalsProvider).value(), (UdhariTotals{1800, 2}));

  // The debt of 1500 is over the limit of 1000, so this filter keeps the row.
  c.read(udhariQueryProvider).set(UdhariQuery{}.copyWith(std::nullopt, std::nullopt, UdhariFilter::overLimit));
  EXPECT_EQ(c.read(udhariCustomersProvider).value().size(), 1u);
  c.read(udhariQueryProvider).set(UdhariQuery{.search = "nobody"});
  EXPECT_TRUE(c.read(udhariCustomersProvider).value().empty());
  // A search that empties the list leaves the totals as they were.
  EXPECT_EQ(c.read(udhariTotalsProvider).value(), (UdhariTotals{1800, 2}));

  db().execute("UPDATE credit_accounts SET current_balance = 0 WHERE id = 'a1'");
  // The deleted customer's account is still open, so the count drops to 1 and not to 0.
  ASSERT_TRUE(test::waitUntil([&] { return c.read(udhariTotalsProvider).value().count == 1; }));
}

// Sums of real amounts are inexact in binary (10.06 + 15.50 - 25.56 is 3.55e-15): a customer
// who paid everything they owe owes Rs 0, leaves the udhari list and its totals, and shows 0
// everywhere else, whether the balance was written now or is an old stored residue.
TEST_F(Udhari, APaidUpCustomerOwesExactlyNothing) {
  clock_->set(kNow);
  struct Case {
    const char* name;
    std::vector<double> sales;
    double payment;
    std::optional<double> stored;  // a residue left by an earlier version, instead of writes
  };
  const Case cases[] = {
      {"10.06 + 15.50", {10.06, 15.50}, 25.56, std::nullopt},
      {"0.1 + 0.2", {0.1, 0.2}, 0.3, std::nullopt},
      {"thirds", {33.33, 33.33, 33.34}, 100, std::nullopt},
      {"bill of three", {1044.83, 1847.24, 207.93}, 3100, std::nullopt},
      {"stored residue", {}, 0, 3.552713678800501e-15},
      {"stored negative residue", {}, 0, -1.4210854715202004e-14},
  };
  int n = 0;
  // The cases share one database, so the empty list and zero totals below must hold for the
  // customers of earlier rounds too.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const QString customer = QString("c%1").arg(++n);
    insert("customers", {{"id", customer}, {"shop_id", "shop1"}, {"name", k.name}, {"phone", "0300"}});
    if (k.stored) {
      // Written straight into the table, because the ledger writers would not leave such a
      // residue; here the reading side has to turn it into 0.
      insert("credit_accounts", {{"id", "acc-" + customer}, {"shop_id", "shop1"}, {"counterparty_type", "customer"},
                                 {"counterparty_id", customer}, {"current_balance", *k.stored},
                                 {"last_activity_at", isoTimestamp(kNow.addDays(-40))}});
    } else {
      db().writeTransaction([&](SqlExecutor& tx) {
        const QString now = isoTimestamp(kNow.addDays(-40));
        const QString account = findOrCreateCreditAccount(tx, "shop1", "customer", customer, now);
        for (double amount : k.sales)
          writeLedgerMovement(tx, {"shop1", account, "debit", amount, {}, {}, {}, "Sale", "u1"}, now);
      });
      // The sales were written first, and the payment equals their decimal sum, for example
      // 1044.83 + 1847.24 + 207.93 = 3100.
      recordCustomerPayment({"shop1", customer, k.payment, "cash", std::nullopt, "u1"}, db());
      const double stored = db().get("SELECT current_balance FROM credit_accounts WHERE counterparty_id = ?",
                                     {customer}).real("current_balance");
      // Compared exactly, since a tolerance would let through the very residue this test is about.
      EXPECT_EQ(stored, 0.0);
    }
    auto& c = container();
    const auto held = c.listen(creditAccountForCustomerProvider(customer), [] {});
    ASSERT_TRUE(test::waitUntil([&] { return c.read(creditAccountForCustomerProvider(customer)).hasValue(); }));
    const auto account = c.read(creditAccountForCustomerProvider(customer)).value();
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->currentBalance, 0.0);
    EXPECT_TRUE(c.read(udhariCustomersProvider).value().empty());
    EXPECT_EQ(c.read(udhariTotalsProvider).value(), (UdhariTotals{0, 0}));
    // Any rows given here, including those of earlier rounds, must show a plain 0.
    const auto held2 = c.listen(customersWithCreditProvider(QString()), [] {});
    ASSERT_TRUE(test::waitUntil([&] { return c.read(customersWithCreditProvider(QString())).hasValue(); }));
    for (const auto& row : c.read(customersWithCreditProvider(QString())).value())
      EXPECT_EQ(row.balance, 0.0) << row.customer.name.toStdString();
  }
}

TEST_F(Udhari, NoShopGivesEmptyValuesWithoutQuerying) {
  // With the shared store taken away there is nothing to query, so the values below have to come
  // from the missing shop alone.
  setLocalStore(nullptr);
  auto& c = container(std::nullopt);
  EXPECT_TRUE(c.read(udhariCustomersProvider).value().empty());
  EXPECT_EQ(c.read(udhariTotalsProvider).value(), UdhariTotals{});
}

}  // namespace

// The list's filter and order run in SQL: every filter and order on stored debtors gives the
// rows the in-memory rules give for the same values (ties by customer), times read from text
// in every stored shape (a zone offset, six fractional digits, a bare date, none at all).
TEST_F(Udhari, FilterAndOrderInSqlMatchTheRulesForEveryPair) {
  clock_->set(kNow);
  struct Debtor {
    QString id, name;
    double balance, limit;
    // A QVariant can hold a null as well as text of any shape, so each row is stored just as
    // written in the table below.
    QVariant lastActivity;  // as stored
  };
  const std::vector<Debtor> debtors = {
      {"d1", "zara", 500, 400, isoTimestamp(kNow.addDays(-40))},
      {"d2", "Bilal", 900, 0, isoTimestamp(kNow.addDays(-2))},
      {"d3", "chand", 200, 5000, QVariant()},
      {"d4", "Dua", 700, 600, isoTimestamp(kNow.addDays(-30))},                         // exactly 30 days
      {"d5", "ahmed", 700, 0, isoTimestamp(kNow.addDays(-30).addMSecs(1))},             // a millisecond short
      {"d6", "Ejaz", 300, 299.99, QStringLiteral("2025-02-08T16:59:59.123456+05:00")},  // 30 days, in Karachi time
      {"d7", "faisal", 0.004, 0, isoTimestamp(kNow.addDays(-90))},                      // owes nothing in paisa
      {"d8", "Ghani", 300, 0, QStringLiteral("2025-01-01")},                            // a bare date
      {"d9", "Hina", 450.5, 450.5, isoTimestamp(kNow.addDays(3))},                      // ahead of the clock
      {"d10", "Imran", 80, 0, QStringLiteral("not a time")},
  };
  for (const auto& d : debtors) {
    insert("customers", {{"id", d.id}, {"shop_id", "shop1"}, {"name", d.name}, {"phone", "03" + d.id}, {"credit_limit", d.limit}});
    insert("credit_accounts", {{"id", "acc-" + d.id}, {"shop_id", "shop1"}, {"counterparty_type", "customer"},
                               {"counterparty_id", d.id}, {"current_balance", d.balance}, {"last_activity_at", d.lastActivity}});
  }
  // The same debtors as values, by customer id (the statement's tie order).
  std::vector<UdhariCustomer> values;
  for (const auto& d : debtors) {
    // Whole paisa decide who owes: 0.004 comes to 0 paisa, so d7 is left out of the expected rows.
    if (toPaisa(d.balance) <= 0) continue;
    std::optional<QDateTime> last;
    if (!d.lastActivity.isNull()) last = rowread::parseIsoDateTime(d.lastActivity.toString());
    if (last) last = last->toUTC();
    values.push_back(debtor(d.id, d.name, d.balance, d.limit, last, "03" + d.id));
  }
  // Ids compare as text, so d10 stands between d1 and d2. The order matters for equal keys: d4 and
  // d5 both owe 700, d6 and d8 both owe 300, and each pair must come out by id.
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.customerId < b.customerId; });
  // A bare date is midnight UTC as stored text is read here.
  for (auto& v : values)
    if (v.customerId == "d8") v.lastActivityAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);

  auto& c = container();
  const auto held = c.listen(udhariCustomersProvider, [] {});
  for (UdhariFilter filter : {UdhariFilter::all, UdhariFilter::overdue, UdhariFilter::overLimit}) {
    for (UdhariSort sort : {UdhariSort::amountDesc, UdhariSort::oldestFirst, UdhariSort::recentFirst, UdhariSort::nameAsc}) {
      const UdhariQuery query{.search = QString(), .sort = sort, .filter = filter};
      SCOPED_TRACE(testing::Message() << "filter " << int(filter) << " sort " << int(sort));
      c.read(udhariQueryProvider).set(query);
      QStringList expected, shown;
      for (const auto& d : applyUdhariQuery(values, query, kNow)) expected << d.customerId;
      // Read straight after the query is set, with no wait, so the list must already follow the
      // new filter and order.
      const auto& value = c.read(udhariCustomersProvider);
      ASSERT_TRUE(value.hasValue());
      for (const auto& d : value.value()) shown << d.customerId;
      // Compares the order as well as the members, since both are lists of ids.
      EXPECT_EQ(shown, expected);
      // The values shown are the stored ones.
      for (const auto& d : value.value()) {
        // Looked up by id, so a row in the right place but with a wrong name, limit, balance or
        // time still fails.
        const auto want = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.customerId == d.customerId; });
        ASSERT_NE(want, values.end());
        EXPECT_EQ(d, *want) << d.customerId.toStdString();
      }
    }
  }
  // A few orders spelled out, so the rules above cannot both be wrong the same way.
  c.read(udhariQueryProvider).set(UdhariQuery{.search = QString(), .sort = UdhariSort::amountDesc, .filter = UdhariFilter::overdue});
  QStringList overdue;
  for (const auto& d : c.read(udhariCustomersProvider).value()) overdue << d.customerId;
  // Largest debt first: 700, 500, then 300 twice, with d6 before d8 by id. d6 was last active at
  // 11:59:59 UTC on 8 February, just over 30 days before noon on 10 March. d5 owes 700 too but is
  // a millisecond short of 30 days.
  EXPECT_EQ(overdue, (QStringList{"d4", "d1", "d6", "d8"}));
  c.read(udhariQueryProvider).set(UdhariQuery{.search = QString(), .sort = UdhariSort::nameAsc, .filter = UdhariFilter::overLimit});
  QStringList overLimit;
  for (const auto& d : c.read(udhariCustomersProvider).value()) overLimit << d.customerId;
  // By name ignoring case: Dua, Ejaz, zara. Ejaz is over by a single paisa, 300 against 299.99,
  // while Hina owes exactly her limit of 450.5 and is not over it.
  EXPECT_EQ(overLimit, (QStringList{"d4", "d6", "d1"}));
}
