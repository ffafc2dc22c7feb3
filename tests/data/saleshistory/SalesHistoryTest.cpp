/*
 * Checks which sales the history provider lists as the search text, sort, limit, date and staff
 * providers change. Each test signs in to shop1, seeds rows, sets one or more of those providers
 * in the container and reads salesHistoryProvider again. Settings stay in force until set again,
 * so later expectations in a test build on earlier ones. Most comparisons go through receipts(),
 * which sorts the numbers; the order of the list is checked on its entries directly.
 */
#include "support/RepoFixture.h"
#include "data/saleshistory/SalesHistoryQueries.h"

#include <ctime>

using namespace zanvo;
using namespace zanvo::test;

namespace {
// Pins the process time zone for one test (both Qt and SQLite read TZ).
struct KarachiTime {
  // Initialized before the constructor body runs, so it holds the value from before the change.
  QByteArray old = qgetenv("TZ");
  KarachiTime() {
    qputenv("TZ", "Asia/Karachi");
    // Makes the C library take up the new TZ; setting the variable alone may leave the old zone in
    // use.
    tzset();
  }
  ~KarachiTime() {
    // A null array means TZ was not set at all, which differs from set but empty, so it is removed
    // again.
    if (old.isNull()) qunsetenv("TZ");
    else qputenv("TZ", old);
    tzset();
  }
};

// The total equals the receipt number unless extra overrides it, so sorting by highest total also
// sorts by receipt number.
void sale(const QString& id, int receipt, const QString& soldAt, QVariantMap extra = {}) {
  QVariantMap m{{"id", id},         {"shop_id", "shop1"}, {"receipt_number", receipt}, {"total_amount", receipt},
                {"payment_method", "card"}, {"is_return", 0},       {"sold_at", soldAt}};
  for (auto it = extra.cbegin(); it != extra.cend(); ++it) m.insert(it.key(), it.value());
  RepoTest::insert("sales", m);
}
QList<int> receipts(const std::vector<SaleHistoryEntry>& list) {
  QList<int> out;
  for (const auto& e : list) out << e.receiptNumber;
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

TEST_F(RepoTest, SearchByReceiptPrefixAndLiteralWildcards) {
  signInToShop();
  // For "12" these hold both ends of the ranges (120 and 129, 1200 and 1299), the numbers just
  // past them (130, 1300), and 112, which has 12 inside but not at its start.
  const int numbers[] = {1, 12, 120, 129, 130, 112, 1200, 1299, 1300, 21};
  int n = 0;
  for (int r : numbers) sale(QString("s%1").arg(++n), r, "2025-03-01T08:00:00.000Z");
  insert("customers", {{"id", "c1"}, {"shop_id", "shop1"}, {"name", "Ali"}, {"phone", "1"}, {"customer_type", "shop"},
                       {"business_name", " 100% Traders "}});
  insert("customers", {{"id", "c2"}, {"shop_id", "shop1"}, {"name", "Bilal"}, {"phone", "2"}});
  sale("sa", 5001, "2025-03-01T08:00:00.000Z", {{"customer_id", "c1"}});
  sale("sb", 5002, "2025-03-01T08:00:00.000Z", {{"customer_id", "c2"}, {"payment_method", "cash"}});
  // Shop of another tenant never shows.
  insert("sales", {{"id", "x"}, {"shop_id", "shop2"}, {"receipt_number", 12}, {"sold_at", "2025-03-01T08:00:00.000Z"}});

  struct Case {
    const char* query;
    QList<int> expected;
  };
  const Case cases[] = {
      {"12", {12, 120, 129, 1200, 1299}},
      {"%", {}},                   // a wildcard would match every sale
      {"100%", {5001}},            // the literal percent sign of "100% Traders"
      {"100_", {}},
      {"_", {}},
      {"traders", {5001}},         // a later word of the display name
      {"TRADERS", {5001}},         // any letter case
      {"cash", {5002}},            // payment method
      {"  bil ", {5002}},
  };
  for (const auto& tc : cases) {
    c->read(salesQueryProvider).set(tc.query);
    EXPECT_EQ(receipts(valueOf(salesHistoryProvider)), tc.expected) << tc.query;
  }
  c->read(salesQueryProvider).set("");
  // Ten numbered sales plus sa and sb; the sale of shop2 is left out.
  EXPECT_EQ(valueOf(salesHistoryProvider).size(), 12u);
  EXPECT_FALSE(c->read(salesFiltersActiveProvider));
  // A sort other than the initial one already counts as an active filter.
  c->read(salesSortProvider).set(SalesSort::oldest);
  EXPECT_TRUE(c->read(salesFiltersActiveProvider));
  c->read(salesSortProvider).set(SalesSort::highest);
  c->read(salesLimitProvider).set(2);
  auto top = valueOf(salesHistoryProvider);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].receiptNumber, 5002);
}

TEST_F(RepoTest, SameDayFilterUsesTheLocalDay) {
  // In Karachi (UTC+5) 20:30 UTC on 1 March is 01:30 on 2 March.
  KarachiTime karachi;
  signInToShop();
  sale("a", 1, "2025-03-01T18:00:00.000Z");  // 23:00 on 1 March
  sale("b", 2, "2025-03-01T20:30:00.000Z");  // 01:30 on 2 March
  sale("c", 3, "2025-03-02T18:59:59.000Z");  // 23:59 on 2 March
  sale("d", 4, "2025-03-02T19:00:00.000Z");  // 00:00 on 3 March
  // Local midnight, so it must be built after the zone is pinned. The same day at both ends covers
  // all of it: from 19:00 UTC on 1 March up to, but not including, 19:00 UTC on 2 March, which
  // keeps b and c.
  const QDateTime day(QDate(2025, 3, 2), QTime(0, 0));
  c->read(salesFromDateProvider).set(day);
  c->read(salesToDateProvider).set(day);
  EXPECT_EQ(receipts(valueOf(salesHistoryProvider)), QList<int>({2, 3}));
  EXPECT_TRUE(c->read(salesFiltersActiveProvider));
}

TEST_F(RepoTest, HistoryMarksRefundsAndTakesArchiveOnlyWhileSearching) {
  signInToShop();
  insert("users", {{"id", "u9"}, {"shop_id", "shop1"}, {"full_name", "Sana"}});
  sale("s1", 1, "2025-03-01T08:00:00.000Z", {{"salesperson_id", "u9"}});
  sale("r1", 2, "2025-03-01T09:00:00.000Z", {{"is_return", 1}, {"original_sale_id", "s1"}});
  insert("archived_sales", {{"id", "old"}, {"shop_id", "shop1"}, {"receipt_number", 17}, {"sold_at", "2024-01-01T08:00:00.000Z"}});
  // The same id in both tables, as the search below must not list the sale twice.
  insert("archived_sales", {{"id", "s1"}, {"shop_id", "shop1"}, {"receipt_number", 1}, {"sold_at", "2025-03-01T08:00:00.000Z"}});
  auto all = valueOf(salesHistoryProvider);
  ASSERT_EQ(all.size(), 2u);
  // Newest first: the refund at 09:00 comes before the sale at 08:00.
  EXPECT_EQ(all[0].receiptNumber, 2);
  EXPECT_TRUE(all[0].isReturn);
  EXPECT_EQ(all[0].originalReceiptNumber, 1);
  EXPECT_TRUE(all[1].hasRefund);
  EXPECT_EQ(all[1].salespersonName, QString("Sana"));

  c->read(salesQueryProvider).set("1");
  EXPECT_EQ(receipts(valueOf(salesHistoryProvider)), QList<int>({1, 17}));  // s1 once, from sales
  // The search text "1" still applies. The archived sale 17 has no salesperson, so the staff
  // filter drops it.
  c->read(salesStaffFilterProvider).set(QString("u9"));
  EXPECT_EQ(receipts(valueOf(salesHistoryProvider)), QList<int>({1}));
}
