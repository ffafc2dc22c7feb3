/*
 * Checks the customer credit list in two stages. The first two tests use plain UdhariCustomer
 * values and a fixed time, with no database, to pin how inactivity is counted in days and how a
 * query searches, filters and sorts. The fixture tests then insert customers and credit accounts
 * into a local store and read the list and the totals through providers. The list follows the
 * current query, while the totals ignore it and react to changes in the accounts.
 */
#include "support/RepoFixture.h"
#include "data/repositories/UdhariRepository.h"

using namespace zanvo;

namespace {

const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);

// Takes the balance before the limit, while UdhariCustomer is built with the limit first, so the
// two are swapped on the way through.
UdhariCustomer debtor(QString id, QString name, double balance, double limit, std::optional<QDateTime> last,
                      QString phone = "03000000000") {
  return UdhariCustomer{id, name, phone, limit, balance, last};
}

TEST(UdhariCustomer, OverdueFromThirtyWholeDays) {
  struct Case {
    const char* name;
    std::optional<QDateTime> last;
    std::optional<qint64> days;
    bool overdue;
  };
  // Days are whole days cut toward zero: 30 days less an hour gives 29, and an hour ahead gives 0,
  // not -1. A customer without activity has no day count and isn't overdue.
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
  // The filter cases also show the default order, largest balance first: d (700) comes before a
  // (500). Customer b owes 900 but has a limit of 0, which means no limit, so overLimit leaves it
  // out. The search text is trimmed and matched without regard to case.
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

TEST_F(Udhari, ListsLiveDebtorsAndTotalsEveryOpenAccount) {
  clock_->set(kNow);
  // Last activity is 35 days before the clock's time, past the 30-day mark, so a listed debtor is
  // overdue.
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
  EXPECT_EQ(list[0].name, "Kiryana (Ali)");
  EXPECT_TRUE(list[0].isOverdue(kNow));
  // The total is 1500 + 300 over two accounts. The deleted customer's 300 still counts although
  // the list hides that customer; the zero balance and the other shop's 50 don't.
  EXPECT_EQ(c.read(udhariTotalsProvider).value(), (UdhariTotals{1800, 2}));

  c.read(udhariQueryProvider).set(UdhariQuery{}.copyWith(std::nullopt, std::nullopt, UdhariFilter::overLimit));
  EXPECT_EQ(c.read(udhariCustomersProvider).value().size(), 1u);
  c.read(udhariQueryProvider).set(UdhariQuery{.search = "nobody"});
  EXPECT_TRUE(c.read(udhariCustomersProvider).value().empty());
  EXPECT_EQ(c.read(udhariTotalsProvider).value(), (UdhariTotals{1800, 2}));

  // A settled account drops out of the totals without the provider being reset. The change arrives
  // later, hence the wait.
  db().execute("UPDATE credit_accounts SET current_balance = 0 WHERE id = 'a1'");
  ASSERT_TRUE(test::waitUntil([&] { return c.read(udhariTotalsProvider).value().count == 1; }));
}

// With the store removed, a provider that tried to query would have nothing to read from.
TEST_F(Udhari, NoShopGivesEmptyValuesWithoutQuerying) {
  setLocalStore(nullptr);
  auto& c = container(std::nullopt);
  EXPECT_TRUE(c.read(udhariCustomersProvider).value().empty());
  EXPECT_EQ(c.read(udhariTotalsProvider).value(), UdhariTotals{});
}

}  // namespace
