// Receiving and paying a vendor on two devices of one shop through the local backend: an
// unpaid receiving made on A reaches B (raised stock, the receipt, the vendor's balance); B
// pays it in full and A's balance comes back to 0; the same product linked to the same vendor
// on both devices is one row on the server.
#include "data/vendors/VendorPayableQueries.h"
#include "data/vendors/VendorQueries.h"
#include "data/vendors/ReceiveService.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

using namespace zanvo;
using zanvo::test::waitUntil;

namespace {

struct VendorsE2E : test::DemoShopTest {};

double balanceOf(LocalStore& db, const QString& vendorId) {
  const auto row = db.getOptional(
      "SELECT current_balance FROM credit_accounts WHERE counterparty_type = 'vendor' AND counterparty_id = ?", {vendorId});
  return row ? row->real("current_balance") : -1;
}

}  // namespace

TEST_F(VendorsE2E, UnpaidReceivingOnOneDeviceIsPaidOnTheOther) {
  auto a = owner();
  auto b = owner();
  const QString shop = a->shopId();
  const QString user = a->userId();
  ASSERT_FALSE(shop.isEmpty());
  LocalStore& da = *a->store;
  LocalStore& db = *b->store;

  const Row sizeRow = da.get(
      "SELECT v.id FROM product_variants v JOIN products p ON p.id = v.product_id "
      "WHERE p.shop_id = ? AND v.deleted_at IS NULL AND p.deleted_at IS NULL ORDER BY v.id LIMIT 1",
      {shop});
  const ProductVariant size = ProductVariant::fromRow(da.get("SELECT * FROM product_variants WHERE id = ?", {sizeRow.text("id")}));
  const Product product = Product::fromRow(da.get("SELECT * FROM products WHERE id = ?", {size.productId}));
  const qint64 stockBefore = size.stockQuantity;

  const Vendor vendor = createVendor(CreateVendorArgs{"Sync Traders", shop, std::nullopt, std::nullopt}, da);
  ReceivingCartState cart;
  cart.lines.push_back(ReceivingLine{newId(), product, size, 7, std::nullopt, 12.70, std::nullopt});
  const CompletedReceiving done = recordReceiving(da, {shop, user}, cart, false, vendor.id);
  linkProductToVendor(product.id, shop, vendor.id, da);
  ASSERT_TRUE(waitUntil([&] { return da.pendingUploadCount() == 0; }, 600000));

  // B sees the receipt, the raised stock and what is owed.
  ASSERT_TRUE(waitUntil([&] { return db.getOptional("SELECT id FROM stock_receipts WHERE id = ?", {done.receiptId}).has_value(); },
                        20000));
  ASSERT_TRUE(waitUntil([&] { return balanceOf(db, vendor.id) > 88; }, 600000));
  EXPECT_EQ(db.get("SELECT stock_quantity FROM product_variants WHERE id = ?", {size.id}).integer("stock_quantity"),
            stockBefore + 7);
  EXPECT_EQ(db.get("SELECT payment_status FROM stock_receipts WHERE id = ?", {done.receiptId}).text("payment_status"),
            "unpaid");

  // B links the same pair and pays in full; A's balance comes back to 0.
  linkProductToVendor(product.id, shop, vendor.id, db);
  recordVendorAccountPayment({88.90, std::nullopt, "cash", shop, b->userId(), vendor.id}, db);
  EXPECT_EQ(db.get("SELECT payment_status FROM stock_receipts WHERE id = ?", {done.receiptId}).text("payment_status"),
            "paid");
  ASSERT_TRUE(waitUntil([&] { return db.pendingUploadCount() == 0; }, 600000));
  EXPECT_TRUE(waitUntil([&] { return balanceOf(da, vendor.id) == 0; }, 600000)) << balanceOf(da, vendor.id);
  EXPECT_TRUE(waitUntil(
      [&] {
        return da.get("SELECT payment_status FROM stock_receipts WHERE id = ?", {done.receiptId}).text("payment_status") ==
               "paid";
      },
      10000));

  // One link row for the pair, wherever it was made.
  const auto r = server.get("/rest/v1/product_vendors?select=id&product_id=eq." + product.id + "&vendor_id=eq." + vendor.id,
                            a->token());
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json().array().size(), 1);
  EXPECT_EQ(da.getAll("SELECT id FROM product_vendors WHERE vendor_id = ?", {vendor.id}).size(), 1u);
}
