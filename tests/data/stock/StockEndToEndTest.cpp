// Stock work done on one device of a shop reaches a second device through the local backend
// with the same rows: a product with two sizes, a stock adjustment of one of them and a deal.
#include "data/stock/CatalogueQueries.h"
#include "data/stock/DealForm.h"
#include "data/stock/ProductWrites.h"
#include "data/shared/Store.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

using namespace zanvo;
using zanvo::test::waitUntil;

namespace {
struct StockE2E : test::DemoShopTest {};

// The rows of `sql` as maps, for comparing two stores.
QList<QVariantMap> rowsOf(LocalStore& db, const QString& sql, const SqlArgs& args) {
  QList<QVariantMap> out;
  for (const Row& r : db.getAll(sql, args)) out << r.toMap();
  return out;
}
}  // namespace

TEST_F(StockE2E, AProductItsAdjustmentAndADealArriveWithTheSameRows) {
  auto a = owner();
  auto b = owner();
  const QString shop = a->shopId();
  const QString user = a->userId();
  ASSERT_FALSE(shop.isEmpty());
  // The program's stock functions write through the process-wide store: lend them A's. A
  // keeps a spare handle of its own for its teardown.
  setLocalStore(std::move(a->store));
  a->store = LocalStore::open(a->dir.filePath("spare.db"), appSchema());
  LocalStore& db = localStore();

  const QString category = db.get("SELECT id FROM categories WHERE shop_id = ? LIMIT 1", {shop}).text("id");
  ASSERT_FALSE(category.isEmpty()) << "the demo shop has no category";
  ProductFormValue form;
  form.name = "Sync Cola";
  form.categoryId = category;
  SizeDraft big, small;
  big.label = "1.5L", big.sellingPrice = "180", big.stock = "12";
  small.label = "500ml", small.sellingPrice = "80";
  form.sizes = {big, small};
  const QString productId = saveProduct(form, shop, user);
  const QString bigId = db.get("SELECT id FROM product_variants WHERE product_id = ? AND size_label = '1.5L'",
                               {productId}).text("id");
  const QString smallId = db.get("SELECT id FROM product_variants WHERE product_id = ? AND size_label = '500ml'",
                                 {productId}).text("id");
  recordStockAdjustment(-5, std::nullopt, bigId, "Damaged - box torn", shop, user);
  const QString dealId =
      saveDealForm(std::nullopt, "Sync Combo", "230", {{bigId, "Sync Cola (1.5L)", 180, 1}, {smallId, "Sync Cola (500ml)", 80, 2}},
                   shop);
  ASSERT_TRUE(waitUntil([&] { return db.pendingUploadCount() == 0; }, 600000));

  const std::pair<QString, SqlArgs> reads[] = {
      {"SELECT * FROM products WHERE id = ?", {productId}},
      {"SELECT * FROM product_variants WHERE product_id = ? ORDER BY display_order", {productId}},
      {"SELECT * FROM stock_movements WHERE product_variant_id = ? ORDER BY created_at", {bigId}},
      {"SELECT * FROM deals WHERE id = ?", {dealId}},
      {"SELECT * FROM deal_items WHERE deal_id = ? ORDER BY quantity", {dealId}},
  };
  ASSERT_TRUE(waitUntil(
      [&] { return b->store->getAll("SELECT id FROM deal_items WHERE deal_id = ?", {dealId}).size() == 2; }, 20000));
  for (const auto& [sql, args] : reads) {
    const auto mine = rowsOf(db, sql, args);
    EXPECT_FALSE(mine.isEmpty()) << sql.toStdString();
    EXPECT_TRUE(waitUntil([&] { return rowsOf(*b->store, sql, args) == mine; }, 600000)) << sql.toStdString();
  }
  EXPECT_EQ(b->store->get("SELECT stock_quantity FROM product_variants WHERE id = ?", {bigId}).integer("stock_quantity"), 7);
  EXPECT_EQ(b->store->get("SELECT quantity_delta FROM stock_movements WHERE product_variant_id = ?", {bigId})
                .integer("quantity_delta"),
            -5);

  test::await(db.disconnect());
  db.setDownloader(nullptr);
  setLocalStore(nullptr);
}
