// The owner's own starter products written into a real store with the program's schema.
#include "data/onboarding/StarterProductWrites.h"

#include "data/stock/Product.h"
#include "support/Await.h"
#include "support/RepoFixture.h"

using namespace zanvo;
using zanvo::onboarding::CustomProduct;
using zanvo::test::await;

namespace {

class StarterProductWrites : public test::RepoFixture {
protected:
  // Without an order the column is stored as NULL.
  void addCategory(const QString& id, const QString& name, std::optional<int> order, const QString& shop = "shop1") {
    insert("categories", {{"id", id}, {"shop_id", shop}, {"name", name},
                          {"display_order", order ? QVariant(*order) : QVariant()}, {"is_system", 1}});
  }
  // Takes the place of the real pause: it notes the requested milliseconds and returns at once, so
  // a test of a long wait finishes immediately. The coroutine uses the fixture through this and
  // must be finished before the fixture goes.
  std::function<QCoro::Task<void>(int)> countingSleep() {
    return [this](int ms) -> QCoro::Task<void> {
      sleeps.push_back(ms);
      co_return;
    };
  }
  std::vector<int> sleeps;
};

TEST_F(StarterProductWrites, EachProductGetsOneDefaultSizeAndItsCategory) {
  addCategory("c-dairy", "Dairy", 2);
  addCategory("c-first", "Grocery", 1);
  // Another shop has a category of the same name, which must not be picked.
  addCategory("c-other", "Dairy", 3, "shop2");
  // Empties the upload queue of the category rows above, so the entries counted at the end belong
  // to the save alone.
  db().execute("DELETE FROM ps_crud");
  // "Dairy" matches exactly and gets c-dairy. "dairy" does not match, and Chai names no category,
  // so both fall back to c-first, which has display order 1. A price of 0 is accepted.
  await(saveCustomProducts(db(), "shop1",
                           {{"Lassi", 120, QString("Dairy")}, {"Paan", 0, QString("dairy")}, {"Chai", 50, std::nullopt}},
                           countingSleep()));
  // The categories are there at the first read, so no pause is asked for.
  EXPECT_TRUE(sleeps.empty());
  const Rows products = rows("SELECT * FROM products ORDER BY name");
  ASSERT_EQ(products.size(), 3u);
  // Sorted by product name like the list above, so sizes[i] belongs to products[i].
  const Rows sizes = rows("SELECT v.*, p.name AS pname FROM product_variants v JOIN products p ON p.id = v.product_id "
                          "ORDER BY p.name");
  ASSERT_EQ(sizes.size(), 3u);
  // One timestamp is expected on all six rows, so the first product's serves as the reference.
  const QString stamp = products[0].text("created_at");
  EXPECT_FALSE(stamp.isEmpty());
  struct Expect {
    const char* name;
    const char* category;  // exact name match, else the first by display order
    double price;
  } expected[] = {{"Chai", "c-first", 50}, {"Lassi", "c-dairy", 120}, {"Paan", "c-first", 0}};
  for (size_t i = 0; i < 3; ++i) {
    const Row& p = products[i];
    const Row& v = sizes[i];
    EXPECT_EQ(p.text("name"), expected[i].name);
    EXPECT_EQ(p.text("category_id"), expected[i].category) << expected[i].name;
    EXPECT_EQ(p.text("shop_id"), "shop1");
    // The fallback of -1 tells a stored 0 from a NULL.
    EXPECT_EQ(p.integer("is_weighed", -1), 0);
    EXPECT_EQ(p.integer("is_active"), 1);
    EXPECT_TRUE(p.isNull("track_stock"));
    EXPECT_TRUE(p.isNull("brand"));
    EXPECT_EQ(p.text("created_at"), stamp);
    EXPECT_EQ(p.text("updated_at"), stamp);
    EXPECT_EQ(v.text("size_label"), "Default");
    EXPECT_EQ(v.real("selling_price"), expected[i].price);
    EXPECT_TRUE(v.isNull("cost_price"));
    EXPECT_EQ(v.integer("stock_quantity", -1), 0);
    EXPECT_EQ(v.integer("low_stock_threshold"), 5);
    EXPECT_EQ(v.text("created_at"), stamp);
    // Readable by the program's own product reader: a NULL track_stock means tracked.
    const Product read = Product::fromRow(p);
    EXPECT_TRUE(read.trackStock);
    EXPECT_EQ(read.name, expected[i].name);
  }
  // Ordinary local writes: queued for upload, all in one transaction.
  EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM ps_crud")[0].integer("n"), 6);
  // Three products and three sizes make the six entries, and their single transaction id keeps
  // them together.
  EXPECT_EQ(rows("SELECT COUNT(DISTINCT tx_id) AS n FROM ps_crud")[0].integer("n"), 1);
}

TEST_F(StarterProductWrites, AFailingInsertLeavesNoRow) {
  addCategory("c1", "Dairy", 1);
  // The trigger refuses only a size priced 13, so nothing stops the first product and its size at
  // 10. Empty tables afterwards therefore mean that the whole save was rolled back.
  db().execute("CREATE TEMP TRIGGER fail_third BEFORE INSERT ON product_variants WHEN NEW.selling_price = 13 "
               "BEGIN SELECT RAISE(ABORT, 'disk refused'); END");
  EXPECT_ANY_THROW(await(saveCustomProducts(db(), "shop1", {{"Good", 10, {}}, {"Bad", 13, {}}}, countingSleep())));
  EXPECT_TRUE(rows("SELECT id FROM products").empty());
  EXPECT_TRUE(rows("SELECT id FROM product_variants").empty());
}

TEST_F(StarterProductWrites, WaitsForCategoriesThenGivesUp) {
  EXPECT_THROW(await(saveCustomProducts(db(), "shop1", {{"Chai", 50, {}}}, countingSleep())), InvalidStateError);
  // The first read happens at once, and each of the 30 pauses is followed by another.
  EXPECT_EQ(sleeps, std::vector<int>(30, 1000));  // 31 reads, a second apart
  EXPECT_TRUE(rows("SELECT id FROM products").empty());

  // Categories that arrive while it waits are used.
  sleeps.clear();
  auto arriving = [this](int ms) -> QCoro::Task<void> {
    sleeps.push_back(ms);
    // The category appears during the third pause, so the next read finds it and no fourth pause
    // follows.
    if (sleeps.size() == 3) addCategory("c1", "Dairy", 1);
    co_return;
  };
  await(saveCustomProducts(db(), "shop1", {{"Chai", 50, {}}}, arriving));
  EXPECT_EQ(sleeps.size(), 3u);
  EXPECT_EQ(rows("SELECT category_id FROM products")[0].text("category_id"), "c1");
}

TEST_F(StarterProductWrites, SetupReads) {
  EXPECT_EQ(shopCategoryCount(db(), "shop1"), 0);
  addCategory("c1", "Dairy", 1);
  // This shop's second category is deleted and has no display order.
  insert("categories", {{"id", "c2"}, {"shop_id", "shop1"}, {"name", "Old"}, {"deleted_at", now()}});
  EXPECT_EQ(shopCategoryCount(db(), "shop1"), 2);  // deleted ones count: they show the shop arrived
  // A user whose row has not arrived gives no role at all, which differs from a row with some
  // role.
  EXPECT_EQ(ownUserRole(db(), "u1"), std::nullopt);
  insert("users", {{"id", "u1"}, {"shop_id", "shop1"}, {"role", "owner"}});
  EXPECT_EQ(ownUserRole(db(), "u1"), "owner");
}

}  // namespace
