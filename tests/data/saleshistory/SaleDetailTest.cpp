/*
 * Seeds rows in the local store, reads them back through the sale detail, deal and raw item
 * providers, and checks the values derived on the way. The first two tests build sale lines with
 * item() and read by sale id; the deal and raw item tests sign in to a shop first and write
 * through the save and soft delete functions. Order inside a test matters: reads are repeated
 * after later writes to show that the result follows them.
 */
#include "support/RepoFixture.h"
#include "data/stock/DealQueries.h"
#include "data/vendors/RawItemQueries.h"
#include "data/saleshistory/SaleDetailQueries.h"

using namespace zanvo;
using namespace zanvo::test;

namespace {
// The last character of the id becomes the last digit of the seconds, so i1 is created at 08:00:01
// and i2 at 08:00:02. An id has to end in a digit for the time to be valid, and i10 would get
// 08:00:00 and come before i1.
void item(const QString& id, const QString& saleId, QVariantMap extra, const QString& table = "sale_items") {
  QVariantMap m{{"id", id}, {"shop_id", "shop1"}, {"sale_id", saleId}, {"created_at", "2025-03-01T08:00:0" + id.right(1) + ".000Z"}};
  // Inserting a key the map already holds replaces its value, so extra can override the defaults.
  for (auto it = extra.cbegin(); it != extra.cend(); ++it) m.insert(it.key(), it.value());
  RepoTest::insert(table, m);
}
}  // namespace

TEST_F(RepoTest, SaleDetailWithLinesDealsAndCurrentPrices) {
  insert("customers", {{"id", "c1"}, {"shop_id", "shop1"}, {"name", "Ali"}, {"phone", "1"}, {"customer_type", "shop"},
                       {"business_name", "  Ali Traders "}});
  insert("sales", {{"id", "s1"}, {"shop_id", "shop1"}, {"receipt_number", 5}, {"total_amount", 800}, {"amount_paid", 300},
                   {"payment_method", "udhari"}, {"customer_id", "c1"}, {"sold_at", "2025-03-01T08:00:00.000Z"}});
  insert("product_variants", {{"id", "vb"}, {"shop_id", "shop1"}, {"product_id", "p"}, {"size_label", "L"}, {"selling_price", 600}});
  insert("sale_deals", {{"id", "d1"}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"deal_name_snapshot", "Meal"},
                        {"quantity", 1}, {"line_total", 950}, {"created_at", "2025-03-01T08:00:00.000Z"}});
  item("i1", "s1", {{"product_name_snapshot", "Tea"}, {"product_variant_id", "vt"}, {"quantity", 2}, {"unit_price", 50}, {"line_total", 100}});
  item("i2", "s1", {{"sale_deal_id", "d1"}, {"product_name_snapshot", "Burger"}, {"product_variant_id", "va"}, {"quantity", 1}, {"rate_at_sale", 400}});
  // No product name and no rate of its own: the label starts with an empty name, hence the leading
  // space in " (L) x 1", and the rate falls back to the 600 of variant vb.
  item("i3", "s1", {{"sale_deal_id", "d1"}, {"variant_label_snapshot", "L"}, {"product_variant_id", "vb"}, {"quantity", 1}});
  item("i4", "s1", {{"sale_deal_id", "gone"}, {"product_name_snapshot", "Orphan"}});

  auto d = valueOf(saleDetailProvider("s1"));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->customerName, QString("Ali Traders (Ali)"));
  // 800 in total less 300 paid.
  EXPECT_DOUBLE_EQ(d->udhariAmount(), 500);
  EXPECT_FALSE(d->isArchived);
  ASSERT_EQ(d->lines.size(), 1u);  // the orphan deal part belongs nowhere
  EXPECT_EQ(d->lines[0].productName, "Tea");
  ASSERT_EQ(d->deals.size(), 1u);
  const auto& block = d->deals[0];
  EXPECT_EQ(block.componentLabels, QStringList({"Burger x 1", " (L) x 1"}));
  EXPECT_EQ(block.components[1].rateAtSale, 600.0);  // current price of its size
  // One Burger at its stored 400 plus one L at 600 makes 1000; the deal was sold for 950, which
  // leaves the 50 of savings.
  EXPECT_EQ(block.itemsWorth(), 1000.0);
  EXPECT_DOUBLE_EQ(block.savings(), 50);

  // A refund appears through the live query on sales.
  insert("sales", {{"id", "r1"}, {"shop_id", "shop1"}, {"receipt_number", 6}, {"is_return", 1}, {"original_sale_id", "s1"}});
  EXPECT_TRUE(valueOf(saleDetailProvider("s1"))->hasRefund);
  // The refund row was given no payment method and reads as cash; the number 5 is found by
  // following original_sale_id to s1.
  auto r = valueOf(saleDetailProvider("r1"));
  EXPECT_EQ(r->originalReceiptNumber, 5);
  EXPECT_EQ(r->paymentMethod, "cash");
  EXPECT_EQ(valueOf(saleDetailProvider("none")), std::nullopt);
}

TEST_F(RepoTest, ArchivedSaleDetailAndPrintCounts) {
  insert("archived_sales", {{"id", "a1"}, {"shop_id", "shop1"}, {"receipt_number", 3}, {"sold_at", "2024-01-01T08:00:00.000Z"}});
  item("i1", "a1", {{"product_name_snapshot", QVariant()}}, "archived_sale_items");
  auto d = valueOf(saleDetailProvider("a1"));
  ASSERT_TRUE(d.has_value());
  EXPECT_TRUE(d->isArchived);
  ASSERT_EQ(d->lines.size(), 1u);
  EXPECT_EQ(d->lines[0].productName, "Unknown");
  // Printing an archived sale records no copy: the call returns 0 and the count stays there.
  EXPECT_EQ(recordSalePrint("a1"), 0);
  EXPECT_EQ(valueOf(salePrintCountProvider("a1")), 0);

  insert("sales", {{"id", "s1"}, {"shop_id", "shop1"}, {"receipt_number", 4}});
  // The print row is expected to name the signed-in user, so the sign-in has to come before the
  // prints.
  backend_->signInNow("u7");
  EXPECT_EQ(recordSalePrint("s1"), 1);
  EXPECT_EQ(recordSalePrint("s1"), 2);
  EXPECT_EQ(recordSalePrint("s1"), 3);
  EXPECT_EQ(valueOf(salePrintCountProvider("s1")), 3);
  auto row = localStore().get("SELECT * FROM sale_prints WHERE copy_number = 3");
  EXPECT_EQ(row.text("printed_by_user_id"), "u7");
  EXPECT_EQ(row.text("shop_id"), "shop1");
}

TEST_F(RepoTest, DealsSaveReplacesItemsAndListsByLowerName) {
  signInToShop();
  insert("products", {{"id", "p1"}, {"shop_id", "shop1"}, {"category_id", "c"}, {"name", "Fries"}});
  insert("product_variants", {{"id", "v1"}, {"shop_id", "shop1"}, {"product_id", "p1"}, {"size_label", "M"}, {"selling_price", 150}});
  // Without an id a new deal is made and its id returned. Each item pairs a quantity with a
  // variant id.
  const QString meal = saveDeal(std::nullopt, {{2, "v1"}, {1, "missing"}}, "burger meal", "shop1", 500);
  saveDeal(std::nullopt, {}, "Alpha", "shop1", 100);
  auto deals = valueOf(dealsProvider);
  ASSERT_EQ(deals.size(), 2u);
  EXPECT_EQ(deals[0].name, "Alpha");
  // Counts items, not pieces: the quantities 2 and 1 would add up to 3.
  EXPECT_EQ(deals[1].itemCount, 2);
  auto parts = valueOf(dealComponentsProvider(meal));
  ASSERT_EQ(parts.size(), 1u);  // the missing size is counted but not listed
  EXPECT_EQ(parts[0].quantity, 2);
  EXPECT_DOUBLE_EQ(parts[0].sellingPrice, 150);

  softDeleteDeal(meal);
  // Moves the clock so that items written by the next save carry a later created_at than those of
  // the first.
  clock_->advanceMs(5);
  saveDeal(meal, {{1, "v1"}}, "Burger Meal", "shop1", 450);
  EXPECT_EQ(valueOf(dealsProvider).size(), 1u);  // still archived
  // The first save left two items; one row here shows that saving again replaces them instead of
  // adding to them.
  auto items = localStore().getAll("SELECT created_at FROM deal_items WHERE deal_id = ?", {meal});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text("created_at"), "2025-03-01T09:15:02.128Z");
}

TEST_F(RepoTest, RawItemsKeepCostUnlessGiven) {
  signInToShop();
  const QString id = saveRawItem("Oil", "shop1", "litre", 2);
  insert("raw_items", {{"id", "r2"}, {"shop_id", "shop1"}, {"name", "boxes"}, {"is_active", 0}});
  auto items = valueOf(rawItemsProvider);
  ASSERT_EQ(items.size(), 2u);
  // The order ignores letter case: by character codes "Oil" would come before "boxes". An inactive
  // item is listed too.
  EXPECT_EQ(items[0].name, "boxes");
  EXPECT_EQ(items[0].unit, "kg");
  EXPECT_EQ(items[1].currentStock, 0);
  // The opening stock of 50 leaves an existing item alone: its current_stock is still 0 below.
  saveRawItem("Oil", "shop1", "litre", 2, {.id = id, .openingStock = 50, .unitCost = 300});
  saveRawItem("Oil", "shop1", "litre", 3, {.id = id});
  auto oil = localStore().get("SELECT * FROM raw_items WHERE id = ?", {id});
  EXPECT_DOUBLE_EQ(oil.real("unit_cost"), 300);
  EXPECT_DOUBLE_EQ(oil.real("current_stock"), 0);
  // A given 0 is stored as the cost, while leaving the cost out kept the 300 above.
  saveRawItem("Oil", "shop1", "litre", 3, {.id = id, .unitCost = 0});
  EXPECT_DOUBLE_EQ(localStore().get("SELECT unit_cost FROM raw_items WHERE id = ?", {id}).real("unit_cost"), 0);
  softDeleteRawItem(id);
  EXPECT_EQ(valueOf(rawItemsProvider).size(), 1u);
}
