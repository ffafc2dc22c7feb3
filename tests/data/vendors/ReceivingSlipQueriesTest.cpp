// The slip's live header and lines: raw and product lines of one receipt, a missing vendor,
// and a payment followed at once.
#include "data/SaleFixture.h"
#include "data/vendors/VendorPayableQueries.h"
#include "data/vendors/ReceivingSlipQueries.h"
#include "data/vendors/RestaurantReceiveService.h"

namespace zanvo::test {
namespace {

// A restaurant receiving with one product line and one raw line is posted, and its slip is read
// back through the header and item providers. The same receipt is then partly paid and its vendor
// deleted, with the header read again after each step.
TEST_F(SaleTest, SlipReadsRawAndProductLinesAndFollowsAPayment) {
  insert("vendors", {{"id", "v1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}});
  addProduct("p1", "Sugar");
  addSize("s1", "p1", "1kg", 150, 10);
  insert("raw_items", {{"id", "flour"}, {"shop_id", "shop1"}, {"name", "Flour"}, {"unit", "kg"}, {"is_active", 1}});
  const RawItem flour = RawItem::fromRow(localStore().get("SELECT * FROM raw_items"));
  const auto done = recordRestaurantReceiving(localStore(), {"shop1", "u1"}, false,
                                              {ProductReceiveLine{size("s1"), "Sugar (1kg)", 12, 45}},
                                              {RawReceiveLine{flour, 2.5, 120}}, "v1");
  const auto header = valueOf(receivingSlipHeaderProvider(done.receiptId));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->vendorName, "Ali Traders");
  EXPECT_EQ(header->receiptNumber, 1);
  // 12 x 45 = 540 for the sugar and 2.5 x 120 = 300 for the flour give 840, all of it due.
  EXPECT_DOUBLE_EQ(slipDue(*header), 840);
  const auto items = valueOf(receivingSlipItemsProvider(done.receiptId));
  ASSERT_EQ(items.size(), 2u);
  // The raw line comes first although the product line was passed first.
  EXPECT_EQ(items[0].productName, "Flour");
  EXPECT_EQ(items[0].qtyLabel, "2.50 kg");
  EXPECT_EQ(items[1].productName, "Sugar · 1kg");
  EXPECT_EQ(items[1].qtyLabel, "12");

  // Paying 400 of the 840 leaves 440 due.
  recordVendorReceiptPayment({400, done.receiptId, "shop1", "u1", "v1"});
  const auto after = valueOf(receivingSlipHeaderProvider(done.receiptId));
  EXPECT_EQ(after->paymentStatus, "partial");
  EXPECT_DOUBLE_EQ(slipDue(*after), 440);

  // A receipt outlives its vendor, so the header must still be found and show a placeholder name;
  // an unknown receipt id gives no header at all.
  localStore().execute("DELETE FROM vendors");
  EXPECT_EQ(valueOf(receivingSlipHeaderProvider(done.receiptId))->vendorName, "Unknown vendor");
  EXPECT_FALSE(valueOf(receivingSlipHeaderProvider("nope")).has_value());
}

}  // namespace
}  // namespace zanvo::test
