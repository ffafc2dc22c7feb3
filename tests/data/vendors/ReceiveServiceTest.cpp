// Product and restaurant receivings on a real store: every row they write, the shared
// receipt numbering and payable posting, the NULL-stock fault, gone rows and refusals.
#include "data/SaleFixture.h"
#include "core/vendors/ReceivingRefusal.h"
#include "data/vendors/ReceiveService.h"
#include "data/vendors/RestaurantReceiveService.h"
#include "platform/errors/Errors.h"

#include <sqlite3.h>

namespace zanvo::test {
namespace {

// Receivings go in by two routes, the product cart with its service and the restaurant service
// with explicit lines, and the tests read back the rows both write. A receiving adds a receipt,
// its items and the new stock, and an unpaid one also raises the vendor's credit account through a
// ledger debit. The cart helpers and the services share one container, so complete posts whatever
// rcart has collected. The upload queue is emptied after seeding, which lets the tests judge
// transactions and write order by it.
class ReceiveTest : public SaleTest {
protected:
  void SetUp() override {
    SaleTest::SetUp();
    insert("vendors", {{"id", "v1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}});
    addProduct("p1", "Sugar");
    addSize("s1", "p1", "1kg", 150, 10, 100.0);
    addWeighedProduct("rice", "Rice", "kg", 200, 0);
    // The rice starts with no stock figure at all, not with 0, so the first receiving has to count
    // from NULL.
    localStore().execute("UPDATE products SET current_stock_grams = NULL WHERE id = 'rice'");
    insert("raw_items", {{"id", "flour"}, {"shop_id", "shop1"}, {"name", "Flour"}, {"unit", "kg"}, {"current_stock", 4.0},
                         {"unit_cost", 90.0}, {"is_active", 1}});
    localStore().execute("DELETE FROM ps_crud");  // the upload queue holds only what a test writes
  }
  ReceivingCartController& rcart() { return c->read(receivingCartProvider); }
  CompletedReceiving complete(bool paid) { return c->read(receiveServiceProvider).completeReceiving(paid, "v1"); }
  static Row receipt(const QString& id) { return localStore().get("SELECT * FROM stock_receipts WHERE id = ?", {id}); }
  // Returns -1 when the vendor has no account, which keeps that apart from an account standing at
  // 0.
  static double balance() {
    auto r = localStore().getOptional("SELECT current_balance FROM credit_accounts WHERE counterparty_id = 'v1'");
    return r ? r->real("current_balance") : -1;
  }
  // Reads the row afresh on each call, so a call after a receiving shows the new stock and cost.
  static RawItem flour() { return RawItem::fromRow(localStore().get("SELECT * FROM raw_items WHERE id = 'flour'")); }
};

TEST_F(ReceiveTest, UnpaidReceivingWritesEveryRowAndRaisesThePayableFromZero) {
  rcart().addVariant(product("p1"), size("s1"), 4, 55, 160.0);
  // 2500 grams at 120 per kg cost 300. With the 4 pieces at 55, which make 220, the receipt comes
  // to 520.
  rcart().addWeighed(product("rice"), 2500, 120, std::nullopt);
  const auto done = complete(false);

  EXPECT_EQ(done.receiptNumber, 1);
  const Row r = receipt(done.receiptId);
  EXPECT_EQ(r.text("payment_status"), "unpaid");
  EXPECT_DOUBLE_EQ(r.real("amount_paid"), 0);
  EXPECT_TRUE(r.value("payment_method").isNull());
  EXPECT_DOUBLE_EQ(r.real("total_cost"), 4 * 55 + 300);
  EXPECT_EQ(r.text("vendor_id"), "v1");
  EXPECT_EQ(r.text("received_at"), now());

  // Lines for a size have a NULL product_id, so this order puts the sugar first and the rice
  // second, whatever order they were written in.
  const Rows items = rows("SELECT * FROM stock_receipt_items ORDER BY product_id IS NULL DESC");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text("product_variant_id"), "s1");
  EXPECT_EQ(items[0].integer("quantity"), 4);
  EXPECT_TRUE(items[0].value("quantity_grams").isNull());
  EXPECT_DOUBLE_EQ(items[0].real("line_total"), 220);
  EXPECT_EQ(items[1].text("product_id"), "rice");
  EXPECT_EQ(items[1].integer("quantity_grams"), 2500);
  EXPECT_TRUE(items[1].value("quantity").isNull());
  EXPECT_DOUBLE_EQ(items[1].real("line_total"), 300);

  const ProductVariant s = size("s1");
  EXPECT_EQ(s.stockQuantity, 14);
  EXPECT_EQ(s.costPrice, 55);
  EXPECT_DOUBLE_EQ(s.sellingPrice, 160);
  EXPECT_EQ(product("rice").currentStockGrams, 2500);  // from NULL
  EXPECT_EQ(product("rice").currentRatePerUnit, 200);   // no sell price given

  const Rows moves = rows("SELECT * FROM stock_movements ORDER BY product_id IS NULL DESC");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].integer("quantity_delta"), 4);
  EXPECT_EQ(moves[0].integer("balance_after"), 14);
  EXPECT_EQ(moves[1].integer("quantity_delta"), 2500);
  EXPECT_EQ(moves[1].integer("balance_after"), 2500);
  EXPECT_EQ(moves[1].text("movement_type"), "receipt");
  EXPECT_EQ(moves[1].text("reference_table"), "stock_receipt_items");

  const Rows debits = rows("SELECT * FROM credit_transactions");
  ASSERT_EQ(debits.size(), 1u);
  EXPECT_EQ(debits[0].text("transaction_type"), "debit");
  EXPECT_EQ(debits[0].text("description"), "Receiving #1");
  EXPECT_EQ(debits[0].text("stock_receipt_id"), done.receiptId);
  // The account did not exist before, so its balance is exactly this receipt's total.
  EXPECT_DOUBLE_EQ(balance(), 520);
  EXPECT_TRUE(rcart().state().isEmpty());
  // One receiving, one transaction in the upload queue; the receipt before its items,
  // the account before its ledger row.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT tx_id) AS n FROM ps_crud"), 1);
  const QStringList ops = queueOps();
  // indexOf gives the first place of an operation, so the receipt has to precede even the earliest
  // of its two items.
  EXPECT_LT(ops.indexOf("PUT stock_receipts"), ops.indexOf("PUT stock_receipt_items"));
  EXPECT_LT(ops.indexOf("PUT credit_accounts"), ops.indexOf("PUT credit_transactions"));
}

TEST_F(ReceiveTest, PaidReceivingWritesNoCreditAndSameSizeTwiceGivesRunningBalances) {
  rcart().addVariant(product("p1"), size("s1"), 3, 50, 150.0);  // same sell price: unchanged
  // A sell price of 0 is not taken as a new price. The line before repeats the stored 150, so
  // neither line may queue a change to selling_price.
  rcart().addVariant(product("p1"), size("s1"), 2, 50, 0.0);
  const auto done = complete(true);
  const Row r = receipt(done.receiptId);
  EXPECT_EQ(r.text("payment_status"), "paid");
  EXPECT_DOUBLE_EQ(r.real("amount_paid"), 250);
  EXPECT_EQ(r.text("payment_method"), "cash");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM credit_transactions"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM credit_accounts"), 0);
  // rowid follows the order of insertion. Both cart lines were built while the stock was 10, so
  // the second must start from what the first left: 10 + 3 = 13, then 13 + 2 = 15.
  const Rows moves = rows("SELECT balance_after FROM stock_movements ORDER BY rowid");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].integer("balance_after"), 13);
  EXPECT_EQ(moves[1].integer("balance_after"), 15);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ps_crud WHERE data LIKE '%selling_price%'"), 0);
}

TEST_F(ReceiveTest, NullStockSizeGainsThePiecesInBothServices) {
  // In SQL, NULL + 4 is NULL, so a plain addition would lose the received pieces; the missing
  // stock has to count as 0.
  localStore().execute("UPDATE product_variants SET stock_quantity = NULL WHERE id = 's1'");
  rcart().addVariant(product("p1"), size("s1"), 4, 55, std::nullopt);
  complete(false);
  EXPECT_EQ(localStore().get("SELECT stock_quantity FROM product_variants WHERE id = 's1'").integer("stock_quantity"), 4);
  EXPECT_EQ(localStore().get("SELECT balance_after FROM stock_movements").integer("balance_after"), 4);

  // Stock and movements are reset so that the restaurant service meets the same NULL, and the
  // single movement read afterwards is its own.
  localStore().execute("UPDATE product_variants SET stock_quantity = NULL WHERE id = 's1'");
  localStore().execute("DELETE FROM stock_movements");
  c->read(restaurantReceiveServiceProvider).complete(false, {ProductReceiveLine{size("s1"), "Sugar (1kg)", 4, 55}}, {}, "v1");
  EXPECT_EQ(localStore().get("SELECT stock_quantity FROM product_variants WHERE id = 's1'").integer("stock_quantity"), 4);
  EXPECT_EQ(localStore().get("SELECT balance_after FROM stock_movements").integer("balance_after"), 4);
}

TEST_F(ReceiveTest, NumbersAreOneSequenceAcrossBothKinds) {
  // The highest number in shop1 is 7, so the next two receivings get 8 and 9, one from each
  // service. The 40 belongs to shop2 and must not count.
  insert("stock_receipts", {{"id", "old"}, {"shop_id", "shop1"}, {"vendor_id", "v1"}, {"receipt_number", 7},
                            {"total_cost", 1.0}, {"payment_status", "paid"}, {"received_at", now()}});
  insert("stock_receipts", {{"id", "other"}, {"shop_id", "shop2"}, {"vendor_id", "v1"}, {"receipt_number", 40},
                            {"total_cost", 1.0}, {"payment_status", "paid"}, {"received_at", now()}});
  rcart().addVariant(product("p1"), size("s1"), 1, 10, std::nullopt);
  EXPECT_EQ(complete(true).receiptNumber, 8);
  const qint64 n = c->read(restaurantReceiveServiceProvider).complete(true, {}, {RawReceiveLine{flour(), 1, 10}}, "v1");
  EXPECT_EQ(n, 9);
}

TEST_F(ReceiveTest, RestaurantReceivingRaisesRawStockAndTakesTheLatestCost) {
  // 2.5 kg at 120 make 300, and the stock goes from 4.0 to 6.5. The unit cost becomes the 120 just
  // paid, not a weighted average of about 101.54 with the old 90.
  const qint64 n = c->read(restaurantReceiveServiceProvider).complete(false, {}, {RawReceiveLine{flour(), 2.5, 120}}, "v1");
  EXPECT_EQ(n, 1);
  const Row line = localStore().get("SELECT * FROM raw_receipt_items");
  EXPECT_DOUBLE_EQ(line.real("quantity"), 2.5);
  EXPECT_DOUBLE_EQ(line.real("line_total"), 300);
  EXPECT_DOUBLE_EQ(flour().currentStock, 6.5);
  EXPECT_DOUBLE_EQ(flour().unitCost, 120);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_movements"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_receipt_items"), 0);
  EXPECT_DOUBLE_EQ(balance(), 300);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT tx_id) AS n FROM ps_crud"), 1);
}

TEST_F(ReceiveTest, AGoneRowWritesNothingAndKeepsTheCart) {
  // Copied while the row still exists, because the restaurant part below needs the size after its
  // row is deleted.
  const ProductVariant sugar = size("s1");
  rcart().addVariant(product("p1"), size("s1"), 4, 55, std::nullopt);
  rcart().addVariant(product("p1"), size("s1"), 1, 55, std::nullopt);
  localStore().execute("DELETE FROM product_variants WHERE id = 's1'");
  // Removes the queue entry of the delete itself, so an empty queue later proves that the refused
  // receiving wrote nothing.
  localStore().execute("DELETE FROM ps_crud");
  try {
    complete(false);
    FAIL() << "completed without the size";
  } catch (const ReceivingRefusedError& e) {
    EXPECT_EQ(e.message(), "\"Sugar · 1kg\" is no longer in your list. Remove it from the cart and try again.");
  }
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_receipts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM credit_accounts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM ps_crud"), 0);
  // Both lines are still in the cart. They are counted as lines, not as their 4 + 1 pieces, and
  // were not merged although they name the same size.
  EXPECT_EQ(rcart().state().itemCount(), 2);
  // A restaurant's size line is named by the label its screen shows.
  try {
    recordRestaurantReceiving(localStore(), {"shop1", "u1"}, false, {ProductReceiveLine{sugar, "Sugar 1kg bag", 2, 50}},
                              {}, "v1");
    FAIL() << "completed without the size";
  } catch (const ReceivingRefusedError& e) {
    EXPECT_EQ(e.message(), "\"Sugar 1kg bag\" is no longer in your list. Remove it from the cart and try again.");
  }
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_receipts"), 0);

  // Raw items follow the same rule as sizes: the line holds a copy read earlier, and the row is
  // looked for again when the receiving is posted.
  const RawItem flourGone = flour();
  localStore().execute("DELETE FROM raw_items");
  EXPECT_THROW(recordRestaurantReceiving(localStore(), {"shop1", "u1"}, false, {}, {RawReceiveLine{flourGone, 1, 1}}, "v1"),
               ReceivingRefusedError);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM stock_receipts"), 0);
}

TEST_F(ReceiveTest, EmptyInputAndNoSessionRunNoSql) {
  // The cart and the raw line are built before tracing starts, because reading the product, size
  // and flour runs statements of its own.
  ReceivingCartState one;
  one.lines.push_back(ReceivingLine{"l1", product("p1"), size("s1"), 1, std::nullopt, 1, std::nullopt});
  const RawReceiveLine raw{flour(), 1, 1};
  // Counts every statement the store runs: a refusal must come before any of them.
  int statements = 0;
  // SQLite takes a plain C callback, so the lambda captures nothing and reaches the counter
  // through the context pointer given as the last argument.
  sqlite3_trace_v2(
      localStore().handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* n, void*, void*) {
        ++*static_cast<int*>(n);
        return 0;
      },
      &statements);
  // Nothing was added to the cart, so the refusal is for an empty receiving.
  EXPECT_THROW(complete(false), InvalidStateError);
  try {
    c->read(restaurantReceiveServiceProvider).complete(false, {}, {}, "v1");
    ADD_FAILURE() << "received nothing";
  } catch (const InvalidStateError& e) {
    EXPECT_EQ(e.message(), "Nothing to receive");
  }
  // The next two calls have a valid line but lack the shop id in one and the user id in the other,
  // so the session alone causes the refusal.
  EXPECT_THROW(recordReceiving(localStore(), {"", "u1"}, one, true, "v1"), InvalidStateError);
  EXPECT_THROW(recordRestaurantReceiving(localStore(), {"shop1", ""}, true, {}, {raw}, "v1"), InvalidStateError);
  EXPECT_EQ(statements, 0);
  // Tracing must end while the counter is still alive; statements run during teardown would
  // otherwise write through a dangling pointer.
  sqlite3_trace_v2(localStore().handle(), 0, nullptr, nullptr);
}

}  // namespace
}  // namespace zanvo::test
