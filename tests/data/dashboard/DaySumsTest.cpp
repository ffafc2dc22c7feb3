// The dashboard's per-day sums on a real store (Asia/Karachi): after each kind of change the
// cached figures of a span must equal the whole-span statement run afresh, and recompute only
// the days the change log marked.
#include "data/dashboard/DashboardQueries.h"
#include "data/dashboard/DaySums.h"
#include "data/shared/DayChangeLog.h"
#include "support/Await.h"
#include "support/RepoFixture.h"

#include <functional>

using namespace zanvo;

namespace {

// Both ends count, so the span is ten days. The set-up puts sales on the 1st to the 9th only,
// which leaves the 10th empty until the first change writes to it.
const QDate kFirst(2025, 3, 1), kLast(2025, 3, 10);

class DaySums : public test::RepoFixture {
protected:
  // Noon (or `time`) of a day of March 2025, local, as the stored UTC text.
  static QString on(int day, const QString& time = QStringLiteral("12:00:00")) {
    // Noon in Karachi is 07:00 UTC, so by default the local and the UTC date agree and a case's
    // day number is the day its row counts on.
    return isoTimestamp(QDateTime(QDate(2025, 3, day), QTime::fromString(time), Qt::LocalTime).toUTC());
  }
  // Passing `original` is what makes the row a refund: is_return follows from it. Totals are given
  // as positive amounts for refunds too; the queries do the subtracting.
  static void sale(const QString& id, int day, double total, const QVariant& original = {}, const QString& shop = "shop1") {
    insert("sales", {{"id", id}, {"shop_id", shop}, {"is_return", original.isNull() ? 0 : 1}, {"total_amount", total},
                     {"sold_at", on(day)}, {"original_sale_id", original}});
  }
  // Ids come from a counter shared by the whole test, so lines of different sales never collide.
  // Id, shop and sale are set last and win over the same keys in `values`.
  void line(const QString& saleId, const QVariantMap& values, const QString& shop = "shop1") {
    QVariantMap row = values;
    row["id"] = QString("l%1").arg(++lines_);
    row["shop_id"] = shop;
    row["sale_id"] = saleId;
    insert("sale_items", row);
  }
  // The reference figures: the range statement run directly on the store, past any cache. It is
  // fixed to shop1 and the full ten days, so cached figures compared with it must cover the same
  // sales.
  static TodayMetrics whole() {
    const SqlStatement st = metricsForRangeSql("shop1", DayRange::of(kFirst, kLast));
    return TodayMetrics::fromRow(localStore().getAll(st.sql, st.args).front());
  }
  int lines_ = 0;
};

// Money gets a tolerance because adding up per-day sums can round differently in floating point
// from one sum over all rows. Counts and units are whole numbers and must match exactly.
void expectSame(const TodayMetrics& cached, const TodayMetrics& fresh) {
  EXPECT_NEAR(cached.revenue, fresh.revenue, 0.005);
  EXPECT_EQ(cached.count, fresh.count);
  EXPECT_EQ(cached.units, fresh.units);
  EXPECT_NEAR(cached.cost, fresh.cost, 0.005);
  EXPECT_NEAR(cached.uncosted, fresh.uncosted, 0.005);
}

// The changes run in order on one store and one cache, and later ones build on rows left by
// earlier ones. Moving, adding or removing a case can therefore alter what the following ones
// test.
TEST_F(DaySums, EachChangeRecomputesItsDaysAndMatchesTheWholeSpan) {
  insert("product_variants", {{"id", "v1"}, {"shop_id", "shop1"}, {"cost_price", 40}, {"stock_quantity", 50}});
  insert("product_variants", {{"id", "v2"}, {"shop_id", "shop1"}, {"cost_price", 70}, {"stock_quantity", 50}});
  for (int d = 1; d <= 9; ++d) {
    const QString id = QString("s%1").arg(d);
    sale(id, d, 100.0 * d + 0.25);
    // Without a snapshot the cost comes from the size's current cost_price, so changing v1's price
    // later must move the figures. The v2 lines record 35 and must ignore v2's price.
    line(id, {{"product_variant_id", "v1"}, {"quantity", d}, {"line_total", 60.0 * d}});  // no recorded cost
    line(id, {{"product_variant_id", "v2"}, {"quantity", 1}, {"line_total", 40}, {"cost_price_snapshot", 35}});
    // Days 3, 6 and 9 carry 700 g each. The span's 2.1 kg rounds to 2 units, while rounding each
    // day would give 3, so cached days have to keep grams.
    if (d % 3 == 0) line(id, {{"product_id", "rice"}, {"quantity_grams", 700}, {"line_total", 0.25}});
  }
  // The refund lowers the 5th, the day of its sale: revenue there is 500.25 - 50 = 450.25, and the
  // 7th keeps its full 700.25.
  sale("r5", 7, 50, "s5");  // a refund of the 5th, made on the 7th
  line("r5", {{"product_variant_id", "v2"}, {"quantity", 1}, {"line_total", 40}, {"cost_price_snapshot", 35}});

  DaySumsCache cache;
  expectSame(cache.metrics(localStore(), "shop1", kFirst, kLast), whole());
  // All ten days are counted as computed, including the 10th, which has no rows yet.
  ASSERT_EQ(cache.daysComputed(), 10);

  // Commits a sale together with its lines, so the cache is never asked for figures between the
  // two writes.
  auto tx = [](const std::function<void()>& f) { localStore().writeTransaction([&](SqlExecutor&) { f(); }); };
  // `moves` is checked against the fresh statement and `mostRecomputed` against the cache's
  // counter. The second is an upper bound, so a case may recompute fewer days, except that 0 means
  // none at all.
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool moves;          // the span's figures differ afterwards
    int mostRecomputed;  // days computed again, at most
  };
  const std::vector<Change> changes{
      {"a sale today",
       [&] {
         tx([&] {
           sale("t", 10, 333.33);
           line("t", {{"product_variant_id", "v1"}, {"quantity", 2}, {"line_total", 333.33}});
         });
       },
       true, 1},
      {"a line added to a sale of an earlier day",
       [&] { line("s3", {{"product_variant_id", "v2"}, {"quantity", 4}, {"line_total", 12.5}, {"cost_price_snapshot", 3}}); }, true, 1},
      {"another line on that day, in a later transaction",
       [&] { line("s3", {{"product_id", "rice"}, {"quantity_grams", 1800}, {"line_total", 9}}); }, true, 1},
      {"a refund made today of a sale of an earlier day",
       [&] {
         // Two days may be recomputed: the 10th, when the refund is made, and the 2nd, whose
         // figures it lowers.
         tx([&] {
           sale("r2", 10, 150.1, "s2");
           line("r2", {{"product_variant_id", "v1"}, {"quantity", 1}, {"line_total", 60}});
         });
       },
       true, 2},
      {"a refund whose sale is held nowhere (yet)",
       [&] {
         // With no sale 'late' in the store or the archive, the refund is dated by its own day and
         // takes 20 off the 9th.
         tx([&] {
           sale("r9", 9, 20, "late");
           line("r9", {{"product_variant_id", "v2"}, {"quantity", 1}, {"line_total", 20}, {"cost_price_snapshot", 11}});
         });
       },
       true, 1},
      {"its sale arriving after it (sync order)",
       [&] {
         // Once the sale is known, its refund changes day: the 9th regains 20 and the 4th becomes
         // 80 - 20 = 60. Both days must be recomputed although only one sale row was written.
         localStore().applyDownloaded([&](SqlExecutor& db) {
           db.execute("INSERT OR REPLACE INTO sales (id, shop_id, is_return, total_amount, sold_at) VALUES ('late', 'shop1', 0, 80, ?)",
                      {on(4)});
         });
       },
       true, 2},
      {"a downloaded copy of a sale moving it out of the span",
       [&] {
         // The total stays 800.25, so only the date changes. The 8th loses the sale, and the 12th
         // lies outside the span and needs no computing here.
         localStore().applyDownloaded([&](SqlExecutor& db) {
           db.execute("INSERT OR REPLACE INTO sales (id, shop_id, is_return, total_amount, sold_at) VALUES ('s8', 'shop1', 0, 800.25, ?)",
                      {on(12)});
         });
       },
       true, 1},
      {"a sale moved to the archive",
       [&] {
         // The copy must come before the deletes, which remove its source. The archived sale no
         // longer counts, but it still dates refund r5, so the 5th goes from 450.25 to -50.
         tx([&] {
           localStore().execute("INSERT INTO archived_sales (id, shop_id, is_return, total_amount, sold_at) "
                                "SELECT id, shop_id, is_return, total_amount, sold_at FROM sales WHERE id = 's5'");
           localStore().execute("DELETE FROM sale_items WHERE sale_id = 's5'");
           localStore().execute("DELETE FROM sales WHERE id = 's5'");
         });
       },
       true, 2},
      {"a cost price change of a size sold without a recorded cost",
       [&] { localStore().execute("UPDATE product_variants SET cost_price = 45.5 WHERE id = 'v1'"); }, true, 10},
      {"a cost price change of a size whose lines carry their cost",
       [&] { localStore().execute("UPDATE product_variants SET cost_price = 72 WHERE id = 'v2'"); }, false, 0},
      {"a stock change",
       [&] { localStore().execute("UPDATE product_variants SET stock_quantity = stock_quantity - 3 WHERE id = 'v1'"); }, false, 0},
      {"a downloaded size with its stock changed and its cost as held",
       [&] {
         // The cost 45.5 is the one set two cases earlier, so this depends on that case. INSERT OR
         // REPLACE swaps the whole row, yet an unchanged cost must not mark any day.
         localStore().applyDownloaded([&](SqlExecutor& db) {
           db.execute("INSERT OR REPLACE INTO product_variants (id, shop_id, cost_price, stock_quantity) VALUES ('v1', 'shop1', 45.5, 7)");
         });
       },
       false, 0},
      {"a sale of another shop",
       [&] {
         // The 6th is inside the span, so only the shop keeps this sale out. Its rows are also the
         // newest in both tables, which the two rowid cases below rely on.
         tx([&] {
           sale("x", 6, 999, {}, "shop2");
           line("x", {{"product_variant_id", "v1"}, {"quantity", 9}, {"line_total", 999}}, "shop2");
         });
       },
       false, 0},
      {"the newest line (another shop's) deleted, its rowid taken by a line of this shop",
       [&] {
         // SQLite gives a new row the highest rowid plus one, so the next line gets the number
         // just freed. A reader that only looks past the last rowid it saw would miss it;
         // recomputing the full span is allowed.
         localStore().execute("DELETE FROM sale_items WHERE rowid = (SELECT MAX(rowid) FROM sale_items)");
         line("s4", {{"product_variant_id", "v2"}, {"quantity", 2}, {"line_total", 30}, {"cost_price_snapshot", 10}});
       },
       true, 10},
      {"the newest sale (another shop's) deleted, its rowid taken by a sale of this shop",
       [&] {
         // The same reuse in the sales table: n3 takes the rowid of shop2's sale and must still
         // add 12.5 and one sale to the 3rd.
         localStore().execute("DELETE FROM sales WHERE rowid = (SELECT MAX(rowid) FROM sales)");
         sale("n3", 3, 12.5);
       },
       true, 10},
      {"a sale deleted", [&] { localStore().execute("DELETE FROM sales WHERE id = 's1'"); }, true, 1},
      {"the file vacuumed (rowids renumbered)", [&] { localStore().execute("VACUUM"); }, false, 10},
      {"the log emptied, as another file's would be", [&] { localStore().execute("DELETE FROM day_changes"); }, false, 10},
  };
  TodayMetrics before = whole();
  for (const Change& k : changes) {
    SCOPED_TRACE(k.what);
    k.apply();
    // Read after the change but before the cache is asked, so the difference below counts only the
    // days this one call computed.
    const qint64 computed = cache.daysComputed();
    const TodayMetrics cached = cache.metrics(localStore(), "shop1", kFirst, kLast);
    const TodayMetrics fresh = whole();
    expectSame(cached, fresh);
    // Guards the case itself: a change meant to move the figures but leaving them as they were
    // would make the comparison above prove nothing.
    EXPECT_EQ(!(fresh == before), k.moves);
    EXPECT_LE(cache.daysComputed() - computed, k.mostRecomputed);
    if (k.mostRecomputed == 0) {
      EXPECT_EQ(cache.daysComputed(), computed);
    }
    before = fresh;
  }
}

// The span's units round the kilograms of the whole span, not of each day: 400 g on each of
// three days is 1 unit (1.2 kg), where rounding per day would give 0.
TEST_F(DaySums, KilogramsAreRoundedOnTheWholeSpan) {
  for (int d = 1; d <= 3; ++d) {
    sale(QString("s%1").arg(d), d, 10);
    line(QString("s%1").arg(d), {{"product_id", "rice"}, {"quantity_grams", 400}, {"line_total", 10}});
  }
  DaySumsCache cache;
  EXPECT_EQ(cache.metrics(localStore(), "shop1", QDate(2025, 3, 1), QDate(2025, 3, 3)).units, 1);
  // whole() covers ten days and the cache was asked for three; they agree because the 4th to the
  // 10th are empty.
  EXPECT_EQ(whole().units, 1);
}

// Signing out clears the store without the log's triggers writing for every row deleted; they are
// back afterwards, so a change still reaches a reader.
TEST_F(DaySums, ClearingTheStoreMakesTheLogAgain) {
  sale("s1", 1, 10);
  line("s1", {{"product_variant_id", "v1"}, {"quantity", 1}, {"line_total", 10}});
  localStore().execute("UPDATE sales SET total_amount = 11 WHERE id = 's1'");
  test::await(localStore().disconnectAndClear());
  // Every sale and line was deleted by the clear, so a trigger still in place during it could have
  // left rows here.
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM day_changes").front().integer("n"), 0);
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM sales").front().integer("n"), 0);
  QStringList names;
  // Quoted for the IN list below, which counts the triggers by name; a missing one makes the count
  // fall short of the expected list.
  for (const QString& name : dayChangeTriggerNames()) names << "'" + name + "'";
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'trigger' AND name IN (" + names.join(", ") + ")")
                .front()
                .integer("n"),
            dayChangeTriggerNames().size());
  sale("s2", 2, 5);
  localStore().execute("UPDATE sales SET total_amount = 6 WHERE id = 's2'");
  // The insert and the update of s2 together leave one row for the shop, as both concern the same
  // day.
  EXPECT_EQ(rows("SELECT day FROM day_changes WHERE shop_id = 'shop1'").size(), 1u);
}

// A re-run after the month's provider has delivered recomputes only the day written.
TEST_F(DaySums, TheProviderDeliversEachCommitFromItsCache) {
  for (int d = 1; d <= 10; ++d) sale(QString("s%1").arg(d), d, 10);
  auto& c = container();
  const auto member = metricsForRangeProvider(DayRange::of(kFirst, kLast));
  // Waits for the figure itself rather than for loading to end, since a read soon after a commit
  // may still give the earlier value. The amounts are whole numbers, so == is exact.
  ASSERT_TRUE(test::waitUntil([&] { return c.read(member).hasValue() && c.read(member).value().revenue == 100; }));
  sale("t", 10, 5);
  ASSERT_TRUE(test::waitUntil([&] { return c.read(member).hasValue() && c.read(member).value().revenue == 105; }));
  // Changes an earlier day than the last write: the 2nd drops from 10 to 1, taking the span from
  // 105 to 96.
  localStore().execute("UPDATE sales SET total_amount = 1 WHERE id = 's2'");
  ASSERT_TRUE(test::waitUntil([&] { return c.read(member).hasValue() && c.read(member).value().revenue == 96; }));
  expectSame(c.read(member).value(), whole());
}

}  // namespace
