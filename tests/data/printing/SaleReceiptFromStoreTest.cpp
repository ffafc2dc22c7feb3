// A stored sale read back and printed: weighed lines carry their product's unit from the store.
#include "support/RepoFixture.h"

#include "data/printing/SaleReceiptDoc.h"
#include "data/saleshistory/SaleDetailQueries.h"

namespace zanvo {
namespace {

using SaleReceiptFromStore = test::RepoFixture;

// Stores products, a sale and its items, reads the sale back and builds its receipt, to show that
// a weighed line's unit gets from the product to the printed quantity. The item rows hold an
// amount, a rate and a product id but no unit, so reading has to find it through the product. One
// product is sold by the piece and the other names no unit, which covers both the lookup and the
// fallback.
TEST_F(SaleReceiptFromStore, WeighedLinesPrintInTheUnitOfTheirProduct) {
  insert("products", {{"id", "eggs"}, {"shop_id", "shop1"}, {"name", "Eggs"}, {"is_weighed", 1}, {"weighed_unit", "piece"}});
  insert("products", {{"id", "sugar"}, {"shop_id", "shop1"}, {"name", "Sugar"}, {"is_weighed", 1}});
  insert("sales", {{"id", "s1"}, {"shop_id", "shop1"}, {"receipt_number", 9}, {"total_amount", 330},
                   {"payment_method", "cash"}, {"sold_at", "2025-03-05T11:07:00.000Z"}});
  insert("sale_items", {{"id", "i1"}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"product_id", "eggs"},
                        {"product_name_snapshot", "Eggs"}, {"quantity_grams", 3}, {"rate_at_sale", 30},
                        {"line_total", 90}, {"created_at", "2025-03-05T11:07:00.000Z"}});
  insert("sale_items", {{"id", "i2"}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"product_id", "sugar"},
                        {"product_name_snapshot", "Sugar"}, {"quantity_grams", 1500}, {"rate_at_sale", 160},
                        {"line_total", 240}, {"created_at", "2025-03-05T11:07:01.000Z"}});

  const auto sale = readSaleDetail(QStringLiteral("s1"));
  ASSERT_TRUE(sale.has_value());
  ASSERT_EQ(sale->lines.size(), 2u);
  EXPECT_EQ(sale->lines[0].weighedUnit, "piece");
  // Reading leaves a missing unit unset; kg is chosen only when the document is built, where 1500
  // becomes 1.50 kg.
  EXPECT_EQ(sale->lines[1].weighedUnit, std::nullopt);

  const ReceiptDoc doc = buildSaleReceiptDoc(*sale, std::nullopt, 0);
  EXPECT_EQ(doc.lines[0].qty, "3 pc x Rs 30");  // was "0.00 kg x Rs 30"
  EXPECT_EQ(doc.lines[1].qty, "1.50 kg x Rs 160");
}

}  // namespace
}  // namespace zanvo
