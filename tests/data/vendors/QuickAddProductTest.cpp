// Quick-adding a product while receiving, on a real store: the rows of a product in sizes and
// of one sold by weight, the link to the vendor written once, and nothing written on refusal.
#include "data/SaleFixture.h"
#include "data/vendors/QuickAddProduct.h"
#include "data/vendors/VendorQueries.h"

namespace zanvo::test {
namespace {

// One form input, switched between sold in sizes and sold by weight, goes through quickAddProduct,
// and the product, size and vendor link rows are then read straight from the store. A product in
// sizes keeps its price and cost on a size row, while a weighed one keeps its rate on the product
// row and gets no size. The last test first adds a product successfully, then shows that refused
// calls add neither rows nor queue entries.
class QuickAddTest : public SaleTest {
protected:
  void SetUp() override {
    SaleTest::SetUp();
    insert("vendors", {{"id", "v1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}});
  }
  // The padded name and blank size label exercise trimming and the fallback label. The unit is
  // filled in for both kinds, so a product in sizes must ignore it.
  static QuickAddInput input(bool weighed) {
    QuickAddInput in;
    in.name = "  Tapal Danedar ";
    in.categoryId = "cat1";
    in.sell = "0";
    in.cost = "180";
    in.weighed = weighed;
    in.sizeLabel = "   ";
    in.unit = "litre";
    return in;
  }
};

TEST_F(QuickAddTest, ProductInSizesGetsOneDefaultSizeAndTheLink) {
  const QString id = quickAddProduct(input(false), "shop1", "v1");
  const Row p = localStore().get("SELECT * FROM products WHERE id = ?", {id});
  EXPECT_EQ(p.text("name"), "Tapal Danedar");
  EXPECT_EQ(p.integer("is_weighed"), 0);
  for (const char* col : {"weighed_unit", "current_rate_per_unit", "current_stock_grams", "low_stock_threshold_grams",
                          "brand", "barcode", "track_stock", "deleted_at"})
    EXPECT_TRUE(p.value(col).isNull()) << col;
  EXPECT_EQ(p.text("created_at"), now());
  const Rows sizes = rows("SELECT * FROM product_variants WHERE product_id = ?", {id});
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].text("size_label"), "Default");
  EXPECT_DOUBLE_EQ(sizes[0].real("selling_price"), 0);  // a selling price of 0 is kept
  EXPECT_DOUBLE_EQ(sizes[0].real("cost_price"), 180);
  EXPECT_EQ(sizes[0].integer("stock_quantity"), 0);
  EXPECT_EQ(sizes[0].integer("low_stock_threshold"), 5);
  EXPECT_EQ(sizes[0].integer("is_active"), 1);
  const Rows links = rows("SELECT * FROM product_vendors");
  ASSERT_EQ(links.size(), 1u);
  // The link id is worked out from the product and vendor ids, so the same pair gives the same id
  // wherever it is linked.
  EXPECT_EQ(links[0].text("id"), productVendorLinkId(id, "v1"));
  EXPECT_EQ(links[0].text("vendor_id"), "v1");
}

TEST_F(QuickAddTest, WeighedProductStartsEmptyWithItsUnitAndNoCostOrSize) {
  const QString id = quickAddProduct(input(true), "shop1", "v1");
  const Row p = localStore().get("SELECT * FROM products WHERE id = ?", {id});
  EXPECT_EQ(p.integer("is_weighed"), 1);
  EXPECT_EQ(p.text("weighed_unit"), "litre");
  // The selling price of 0 becomes the rate; the cost of 180 has no size row to go to.
  EXPECT_DOUBLE_EQ(p.real("current_rate_per_unit"), 0);
  EXPECT_EQ(p.integer("current_stock_grams"), 0);
  EXPECT_EQ(p.integer("low_stock_threshold_grams"), 1000);
  EXPECT_TRUE(rows("SELECT id FROM product_variants WHERE product_id = ?", {id}).empty());
  EXPECT_EQ(rows("SELECT id FROM product_vendors WHERE product_id = ?", {id}).size(), 1u);
}

TEST_F(QuickAddTest, BlankCostStoresNoCostAndARefusedInputWritesNothing) {
  QuickAddInput in = input(false);
  in.cost = "";
  const QString id = quickAddProduct(in, "shop1", "v1");
  EXPECT_TRUE(localStore().get("SELECT cost_price FROM product_variants WHERE product_id = ?", {id}).value("cost_price").isNull());
  // The successful add above filled the queue; it is emptied so that what is found later could
  // only come from the refused calls.
  localStore().execute("DELETE FROM ps_crud");
  in.sell = "1.2.3";
  EXPECT_THROW(quickAddProduct(in, "shop1", "v1"), std::exception);
  // The price is valid again, which leaves the empty shop id as the reason for the second refusal.
  in.sell = "10";
  EXPECT_THROW(quickAddProduct(in, "", "v1"), std::exception);
  // The one product is the one added before the refusals.
  EXPECT_EQ(rows("SELECT id FROM products").size(), 1u);
  EXPECT_TRUE(rows("SELECT id FROM ps_crud").empty());
}

}  // namespace
}  // namespace zanvo::test
