// The global search's products statements, with or without table statistics: the walk reads
// the index of live products by name in name order and stops after five (no scan of the
// products' rows, no sort of every match); the one through the words reads a range of words.
#include "core/search/SearchMatch.h"
#include "data/search/GlobalSearch.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// SQLite describes the plan in one row per step without running the statement itself. The tests
// compare the detail text, whose wording is SQLite's own.
QStringList planOf(LocalStore& db, const QString& sql, const SqlArgs& args) {
  QStringList steps;
  for (const Row& r : db.getAll(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, args))
    steps << r.text(QStringLiteral("detail"));
  return steps;
}

}  // namespace

TEST(GlobalSearchPlan, ProductsComeFromTheNameIndexInOrder) {
  QTemporaryDir dir;
  auto db = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  const QStringList w = wordPrefixLikes(QStringLiteral("ta"));
  // Values bind by position: the shop comes first here, and the first word pattern is needed
  // twice.
  const SqlArgs args{QStringLiteral("s1"), w[0], w[1], w[0], prefixLike(QStringLiteral("ta"))};
  // Without statistics first: once written they stay in this database, so the order of the two
  // rounds cannot be swapped.
  for (bool statistics : {false, true}) {
    if (statistics) {
      // Creates sqlite_stat1 if it is not there yet, so that the insert below has a table to write
      // to.
      db->execute(QStringLiteral("ANALYZE sqlite_schema"));
      // In each stat the first number is the rows in the index, the next ones the average rows
      // sharing the same first column, first two columns and so on. '50000 50000' thus says one
      // shop holds all 50000 products and its id narrows nothing, which could tempt the planner to
      // another path.
      db->execute(
          QStringLiteral("INSERT INTO sqlite_stat1(tbl, idx, stat) VALUES "
                         "('products', 'products_shop_id', '50000 50000'),"
                         "('products', 'products_shop_id_live_name', '49000 49000 2 1 1'),"
                         "('product_variants', 'product_variants_product_id', '100000 2')"));
      // The planner works from statistics loaded earlier; this makes it read the rows just
      // inserted.
      db->execute(QStringLiteral("ANALYZE sqlite_schema"));
    }
    const QStringList plan = planOf(*db, globalSearchProductsSql(), args);
    const QString text = plan.join(QStringLiteral(" | "));
    // The five first matches: the index, in its order (no sort inside), before the rows are read.
    const qsizetype hit = plan.indexOf(QStringLiteral("CO-ROUTINE hit"));
    // indexOf on the list matches a whole step and gives -1 if there is none. The two asserts stop
    // the test before such a value reaches mid().
    const qsizetype read = plan.indexOf(QStringLiteral("SCAN hit"));
    ASSERT_GE(hit, 0) << text.toStdString();
    ASSERT_GT(read, hit) << text.toStdString();
    // The steps from the start of the co-routine up to, but not including, the scan of its result:
    // with hit at 0 and read at 3, steps 0 to 2. A sort after that is allowed, as it handles just
    // the picked rows.
    const QString inner = plan.mid(hit, read - hit).join(QStringLiteral(" | "));
    EXPECT_TRUE(inner.contains(QStringLiteral("INDEX products_shop_id_live_name (shop_id=?)"))) << text.toStdString();
    // SQLite names a temporary b-tree when it has to sort, which would mean reading every match
    // before the first five are known.
    EXPECT_FALSE(inner.contains(QStringLiteral("TEMP B-TREE"))) << text.toStdString();
    // Matches inside the joined text, so it also catches a scan of any table or alias whose name
    // begins with p.
    EXPECT_FALSE(text.contains(QStringLiteral("SCAN p"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCAN products"))) << text.toStdString();
  }
}

// Through the words: a range of the word index, then each product by its id; never every product.
TEST(GlobalSearchPlan, ProductsByWordReadTheWordRangeThenEachProduct) {
  QTemporaryDir dir;
  auto db = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  const QStringList w = wordPrefixLikes(QStringLiteral("zq"));
  const auto range = productSearchWordRange(QStringLiteral("zq"));
  // The range is optional, so it is checked before its bounds are read below.
  ASSERT_TRUE(range);
  // The bounds of the word range come before the shop here, unlike in the statement that walks the
  // names.
  const SqlArgs args{
      range->first, range->second, QStringLiteral("s1"), w[0], w[1], w[0], prefixLike(QStringLiteral("zq"))};
  for (bool statistics : {false, true}) {
    if (statistics) {
      db->execute(QStringLiteral("ANALYZE sqlite_schema"));
      // '300000 4 1' tells the planner that about four of the 300000 words rows share one word, so
      // a range of words looks cheap beside the 50000 products of the shop.
      db->execute(
          QStringLiteral("INSERT INTO sqlite_stat1(tbl, idx, stat) VALUES "
                         "('products', 'products_shop_id', '50000 50000'),"
                         "('products', 'products_shop_id_live_name', '49000 49000 2 1 1'),"
                         "('product_search_words', 'product_search_words_word', '300000 4 1'),"
                         "('product_search_words', 'sqlite_autoindex_product_search_words_1', '300000 6 1'),"
                         "('product_variants', 'product_variants_product_id', '100000 2')"));
      db->execute(QStringLiteral("ANALYZE sqlite_schema"));
    }
    const QString text = planOf(*db, globalSearchProductsByWordSql(), args).join(QStringLiteral(" | "));
    EXPECT_TRUE(text.contains(QStringLiteral("INDEX product_search_words_word (word>? AND word<?)")))
        << text.toStdString();
    // The automatic index behind the products' unique id: one lookup for each product id the words
    // gave.
    EXPECT_TRUE(text.contains(QStringLiteral("SEARCH q USING INDEX sqlite_autoindex_products_1 (id=?)")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCAN q"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCAN p"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCAN products"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCAN product_search_words"))) << text.toStdString();
  }
}

// Receipts by the first digits of their number: each range of numbers from the index of numbers
// with their sale time, the newest five picked there, never every sale of the shop read.
// Counting a part's words reads its range of the word index alone, whatever part is counted.
TEST(GlobalSearchPlan, CountingWordsReadsTheirRangeOfTheWordIndex) {
  QTemporaryDir dir;
  auto db = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  for (const auto& range : productSearchWordRanges(QStringLiteral("Product 12"))) {
    const QString text =
        planOf(*db, globalSearchProductWordCountSql(), {range.first, range.second, kProductSearchWordLimit + 1})
            .join(QStringLiteral(" | "));
    // A covering index holds every column the statement needs, so the rows of the table are not
    // read at all.
    EXPECT_TRUE(text.contains(QStringLiteral("USING COVERING INDEX product_search_words_word (word>? AND word<?)")))
        << text.toStdString();
  }
  // Blanks around the text and the double space between the parts make no empty parts, so two
  // ranges remain.
  EXPECT_EQ(productSearchWordRanges(QStringLiteral(" Product  12 ")).size(), 2u);
}

TEST(GlobalSearchPlan, ReceiptsComeFromRangesOfTheNumberIndex) {
  QTemporaryDir dir;
  auto db = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  // All ranges travel as one JSON text in a single argument, so the statement stays the same
  // however many there are.
  const SqlArgs args{receiptNumberRanges(QStringLiteral("12")), QStringLiteral("s1")};
  for (bool statistics : {false, true}) {
    if (statistics) {
      db->execute(QStringLiteral("ANALYZE sqlite_schema"));
      db->execute(
          QStringLiteral("INSERT INTO sqlite_stat1(tbl, idx, stat) VALUES "
                         "('sales', 'sales_shop_id_sold_at', '250000 250000 1'),"
                         "('sales', 'sales_shop_id_receipt_number', '250000 250000 1'),"
                         "('sales', 'sales_shop_id_receipt_number_sold_at', '250000 250000 1 1'),"
                         "('sales', 'sales_customer_id', '250000 50')"));
      db->execute(QStringLiteral("ANALYZE sqlite_schema"));
    }
    const QStringList plan = planOf(*db, globalSearchReceiptsSql(), args);
    const QString text = plan.join(QStringLiteral(" | "));
    // SQLite prints > and < in a plan for inclusive bounds as well, so this text also fits a range
    // such as [12,12].
    EXPECT_TRUE(
        text.contains(QStringLiteral("SEARCH x USING COVERING INDEX sales_shop_id_receipt_number_sold_at (shop_id=? "
                                     "AND receipt_number>? AND receipt_number<?)")))
        << text.toStdString();
    // The full sale is fetched by rowid, after the covering index has supplied the number and the
    // time.
    EXPECT_TRUE(text.contains(QStringLiteral("SEARCH s USING INTEGER PRIMARY KEY (rowid=?)"))) << text.toStdString();
    // contains on the list compares whole steps, so "SCAN s" is not set off by a longer step that
    // merely begins with it.
    for (const char* scan : {"SCAN x", "SCAN s", "SCAN sales"})
      EXPECT_FALSE(plan.contains(QString::fromLatin1(scan))) << text.toStdString();
  }
}

TEST(GlobalSearchPlan, ReceiptNumberRangesFollowTheDigits) {
  // No number is written with a leading zero, so there is nothing to look up.
  EXPECT_EQ(receiptNumberRanges(QStringLiteral("012")), QStringLiteral("[]"));
  // Twenty digits are beyond the largest 64-bit integer, 9223372036854775807, which has nineteen.
  EXPECT_EQ(receiptNumberRanges(QStringLiteral("99999999999999999999")), QStringLiteral("[]"));
  const QString twelve = receiptNumberRanges(QStringLiteral("12"));
  // Each further range allows one more digit after the typed ones: 12 itself, then 120 to 129,
  // then 1200 to 1299.
  EXPECT_TRUE(twelve.startsWith(QStringLiteral("[[12,12],[120,129],[1200,1299],"))) << twelve.toStdString();
  // The last range has nineteen digits; with one more, 12 followed by eighteen zeros would no
  // longer fit in 64 bits.
  EXPECT_TRUE(twelve.endsWith(QStringLiteral("[1200000000000000000,1299999999999999999]]"))) << twelve.toStdString();
  // The largest value still matches itself, and no digit can be added to it.
  EXPECT_EQ(receiptNumberRanges(QStringLiteral("9223372036854775807")),
            QStringLiteral("[[9223372036854775807,9223372036854775807]]"));
  // With two more digits the range would end at 9223372036854775899, so its upper end is cut to
  // the largest 64-bit value while the lower end stays.
  EXPECT_TRUE(receiptNumberRanges(QStringLiteral("92233720368547758"))
                  .endsWith(QStringLiteral(
                      "[922337203685477580,922337203685477589],[9223372036854775800,9223372036854775807]]")));
}
