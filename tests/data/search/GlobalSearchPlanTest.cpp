// The global search's products statement reads the index of live products by name in name
// order and stops after five, with or without table statistics: no scan of the products'
// rows and no sort of every match.
#include "core/search/SearchMatch.h"
#include "data/search/GlobalSearch.h"
#include "data/store/AppSchema.h"
#include "data/store/Store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

QStringList planOf(LocalStore& db, const QString& sql, const SqlArgs& args) {
  QStringList steps;
  for (const Row& r : db.getAll(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, args)) steps << r.text(QStringLiteral("detail"));
  return steps;
}

}  // namespace

TEST(GlobalSearchPlan, ProductsComeFromTheNameIndexInOrder) {
  QTemporaryDir dir;
  auto db = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  const QStringList w = wordPrefixLikes(QStringLiteral("ta"));
  const SqlArgs args{QStringLiteral("s1"), w[0], w[1], w[0], prefixLike(QStringLiteral("ta"))};
  for (bool statistics : {false, true}) {
    if (statistics) {
      db->execute(QStringLiteral("ANALYZE sqlite_schema"));
      db->execute(QStringLiteral("INSERT INTO sqlite_stat1(tbl, idx, stat) VALUES "
                                 "('products', 'products_shop_id', '50000 50000'),"
                                 "('products', 'products_shop_id_live_name', '49000 49000 2 1 1'),"
                                 "('product_variants', 'product_variants_product_id', '100000 2')"));
      db->execute(QStringLiteral("ANALYZE sqlite_schema"));
    }
    const QStringList plan = planOf(*db, globalSearchProductsSql(), args);
    const QString text = plan.join(QStringLiteral(" | "));
    // The five first matches: the index, in its order (no sort inside), before the rows are read.
    const qsizetype hit = plan.indexOf(QStringLiteral("CO-ROUTINE hit"));
    const qsizetype read = plan.indexOf(QStringLiteral("SCAN hit"));
    ASSERT_GE(hit, 0) << text.toStdString();
    ASSERT_GT(read, hit) << text.toStdString();
    const QString inner = plan.mid(hit, read - hit).join(QStringLiteral(" | "));
    EXPECT_TRUE(inner.contains(QStringLiteral("INDEX products_shop_id_live_name (shop_id=?)"))) << text.toStdString();
    EXPECT_FALSE(inner.contains(QStringLiteral("TEMP B-TREE"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCAN p"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCAN products"))) << text.toStdString();
  }
}
