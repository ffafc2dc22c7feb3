// A sale recorded on one device against the local backend: it reaches the server exactly
// once, the server lowers the stock and a second device of the shop sees it; an udhari sale
// raises the customer's balance there.
#include "core/printing/ReceiptRenderer.h"
#include "data/counter/SaleService.h"
#include "data/printing/SaleReceiptDoc.h"
#include "data/saleshistory/SaleDetailQueries.h"
#include "data/shared/Clock.h"
#include "data/shared/Store.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <algorithm>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

// A signed-in device with its own local store. Its reads go to that store, so a figure from
// another device appears here only once sync has delivered it.
struct Device : test::SyncDevice {
  using SyncDevice::SyncDevice;
  qint64 stockOf(const QString& sizeId) {
    return store->get("SELECT stock_quantity FROM product_variants WHERE id = ?", {sizeId}).integer("stock_quantity");
  }
  // No account row and an account without a balance both give an empty value, so a wait on a
  // figure simply goes on until the row arrives.
  std::optional<double> balanceOf(const QString& customerId) {
    auto r = store->getOptional("SELECT current_balance FROM credit_accounts WHERE counterparty_id = ?", {customerId});
    return r ? r->realOrNull("current_balance") : std::nullopt;
  }
  // The sale is recorded under the shop and user this device is signed in as.
  CompletedSale sell(const CartState& cart, const SaleRequest& request) {
    return recordSale(*store, SaleActor{shopId(), userId()}, cart, request);
  }
};

struct SaleE2E : test::DemoShopTest {
  std::unique_ptr<Device> device(const char* who, const char* password) { return signedIn<Device>(who, password); }
  // Rows the server holds for a REST query, read with the owner's token.
  QJsonArray serverRows(const QString& pathAndQuery, const QString& token) {
    // Asks the server itself, past both local stores, so the answer shows what was really accepted
    // there.
    const auto r = server.get(pathAndQuery, token);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return r.json().array();
  }
};

// Tracked sizes of the demo shop with at least `stock` pieces, with their products.
std::vector<std::pair<Product, ProductVariant>> trackedSizes(LocalStore& db, int count, int stock) {
  // Picks sizes in the order of their ids, so the choice is the same on each run over the same
  // rows. It may return fewer than asked for, and callers must check the size before they index
  // into it.
  std::vector<std::pair<Product, ProductVariant>> out;
  for (const Row& r : db.getAll("SELECT v.id AS vid, p.id AS pid FROM product_variants v JOIN products p ON p.id = v.product_id "
                                "WHERE p.track_stock = 1 AND v.stock_quantity >= ? AND v.deleted_at IS NULL "
                                "ORDER BY v.id LIMIT ?",
                                {stock, count})) {
    // The join fetches just the two ids and each full row is read on its own, because both tables
    // have a column called id.
    out.emplace_back(Product::fromRow(db.get("SELECT * FROM products WHERE id = ?", {r.text("pid")})),
                     ProductVariant::fromRow(db.get("SELECT * FROM product_variants WHERE id = ?", {r.text("vid")})));
  }
  return out;
}

}  // namespace

// Sells two pieces of one size as a plain line and one piece of another inside a deal, then
// follows the sale from the first device to the server and on to the second.
TEST_F(SaleE2E, ASaleReachesTheServerOnceAndLowersStockOnAnotherDevice) {
  auto a = device(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  auto b = device(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
  const auto sizes = trackedSizes(*a->store, 2, 5);
  ASSERT_EQ(sizes.size(), 2u) << "the demo shop has no tracked sizes";
  const auto& [p1, v1] = sizes[0];
  const auto& [p2, v2] = sizes[1];
  // Taken from the rows as they were before the sale; the expected stock on both devices is
  // reckoned from these.
  const qint64 before1 = v1.stockQuantity, before2 = v2.stockQuantity;

  CartState cart;
  cart.items.push_back(CartItem{newId(), p1, v1, 2, std::nullopt, v1.sellingPrice});
  // The deal's own id is made up on the spot, so the sale does not depend on the demo shop having
  // such a deal.
  cart.deals.push_back(CartDeal{newId(), newId(), "Pair deal", 100, 1,
                                {CartDealComponent{v2.id, p2.name, v2.sizeLabel, v2.sellingPrice, 1}}});
  const CompletedSale done = a->sell(cart, SaleRequest{});

  // Waiting for the queue to drain first tells a sale that never left this device from one the
  // second device never received.
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 600000));
  ASSERT_TRUE(waitUntil([&] { return b->stockOf(v1.id) == before1 - 2 && b->stockOf(v2.id) == before2 - 1; }, 600000))
      << "B: " << b->stockOf(v1.id) << " and " << b->stockOf(v2.id);
  // The selling device has to settle on the same figure. Two pieces taken twice would show as
  // before1 - 4.
  ASSERT_TRUE(waitUntil([&] { return a->stockOf(v1.id) == before1 - 2; }, 600000));

  const QString token = a->token();
  EXPECT_EQ(serverRows("/rest/v1/sales?select=id,receipt_number&id=eq." + done.saleId, token).size(), 1);
  const QJsonArray lines = serverRows("/rest/v1/sale_items?select=id&sale_id=eq." + done.saleId, token);
  // The plain line and the deal's one component, which is stored as a sale line too.
  EXPECT_EQ(lines.size(), 2);
  EXPECT_EQ(serverRows("/rest/v1/sale_deals?select=id&sale_id=eq." + done.saleId, token).size(), 1);
  // Stock movements point at sale lines and not at the sale, so the line ids are gathered to ask
  // for them.
  QStringList lineIds;
  for (const auto& l : lines) lineIds << l.toObject().value("id").toString();
  // One stock movement per line: the server took the sale once.
  EXPECT_EQ(serverRows("/rest/v1/stock_movements?select=id&reference_id=in.(" + lineIds.join(',') + ")", token).size(), 2);
  // The number given on the first device is kept through sync, so both devices show the same
  // receipt number.
  EXPECT_EQ(b->store->get("SELECT receipt_number FROM sales WHERE id = ?", {done.saleId}).integer("receipt_number"),
            done.receiptNumber);
}

// Two sales on credit to a new customer have to add up to one balance on the server and on the
// other device.
TEST_F(SaleE2E, AnUdhariSaleRaisesTheCustomersBalanceOnAnotherDevice) {
  auto a = device(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  auto b = device(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
  const QString customer = newId();
  // The customer is written to the first device's store alone, so the row has to reach the server
  // through the same upload as the sales that name it.
  a->store->execute("INSERT INTO customers (id, shop_id, name, customer_type, created_by_user_id, created_at, updated_at) "
                    "VALUES (?, ?, 'Rashid Traders', 'individual', ?, ?, ?)",
                    {customer, a->shopId(), a->userId(), nowTimestamp(), nowTimestamp()});
  // At least three pieces, because the first sale takes three.
  const auto sizes = trackedSizes(*a->store, 1, 3);
  ASSERT_EQ(sizes.size(), 1u);
  const auto& [p, v] = sizes[0];
  CartState cart;
  cart.items.push_back(CartItem{newId(), p, v, 3, std::nullopt, 400});
  // Three at 400 make 1200; with 200 paid now, 1000 goes on the account. The line carries its own
  // price of 400, whatever the size costs in the demo shop.
  const CompletedSale first = a->sell(cart, SaleRequest{customer, std::nullopt, "udhari", 200, 0});
  EXPECT_DOUBLE_EQ(first.total, 1200);
  cart.items[0].quantity = 1;
  // One piece with nothing paid adds another 400.
  a->sell(cart, SaleRequest{customer, std::nullopt, "udhari", 0, 0});

  // Both amounts are whole numbers, which a double holds exactly, so comparing with == works here.
  // An account that has not arrived yet is empty and compares as unequal.
  ASSERT_TRUE(waitUntil([&] { return b->balanceOf(customer) == 1000.0 + 400.0; }, 600000))
      << "B's balance: " << b->balanceOf(customer).value_or(-1);
  // One entry for the first sale, even though a second sale to the same customer followed it.
  EXPECT_EQ(b->store->get("SELECT COUNT(*) AS n FROM credit_transactions WHERE sale_id = ?", {first.saleId}).integer("n"), 1);
  const QJsonArray accounts = serverRows("/rest/v1/credit_accounts?select=current_balance&counterparty_id=eq." + customer, a->token());
  // The second sale must find the account of the first; a second account would split the balance.
  ASSERT_EQ(accounts.size(), 1);
  EXPECT_DOUBLE_EQ(accounts[0].toObject().value("current_balance").toDouble(), 1400);
}

// Lines read back in the order they were rung, on the device that rang them and on another that
// got the sale through sync (the lines are written in one go, so their time alone cannot order
// them), and the printed receipt lists them so.
TEST_F(SaleE2E, ASalesLinesKeepTheOrderRungOnEveryDevice) {
  auto a = device(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  auto b = device(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword);
  auto sizes = trackedSizes(*a->store, 4, 2);
  // The sizes are sold in the reverse of their id order, so with fewer than four the loop below
  // would index past the end.
  ASSERT_EQ(sizes.size(), 4u);
  // Rung against the order of their ids, with names of our own so each line is known apart.
  std::reverse(sizes.begin(), sizes.end());
  const QStringList rung{"Zinger Cola", "Sugar", "Milk Pak", "Atta"};
  CartState cart;
  for (int i = 0; i < 4; ++i) {
    // A copy, so the new name goes into the cart and the product row keeps its own.
    Product p = sizes[size_t(i)].first;
    p.name = rung[i];
    cart.items.push_back(CartItem{newId(), p, sizes[size_t(i)].second, 1, std::nullopt, 100.0 + i});
  }
  const CompletedSale done = a->sell(cart, SaleRequest{});
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 600000));
  // An empty queue on the first device says nothing about the second. Reading before the four
  // lines are there would compare an incomplete list.
  ASSERT_TRUE(waitUntil(
      [&] { return b->store->get("SELECT COUNT(*) AS n FROM sale_items WHERE sale_id = ?", {done.saleId}).integer("n") == 4; },
      600000));

  for (auto* d : {a.get(), b.get()}) {
    const auto detail = readSaleDetail(*d->store, done.saleId);
    // The other device may hold the lines and still give no detail, and the lines below read
    // through the result.
    ASSERT_TRUE(detail);
    QStringList names;
    for (const auto& l : detail->lines) names << l.productName;
    EXPECT_EQ(names, rung) << (d == a.get() ? "on the device that rang it" : "on the other device");
    const QByteArray bytes = renderReceiptBytes(buildSaleReceiptDoc(*detail, std::nullopt, 0), ThermalPaper::mm58);
    // Starts before the first byte, so a name at position 0 would count. Each name must then begin
    // after the one before it; a missing name gives -1 and fails as well.
    qsizetype at = -1;
    for (const QString& name : rung) {
      // The names are plain ASCII, so their Latin-1 bytes can be searched for directly in the
      // printer data.
      const qsizetype next = bytes.indexOf(name.toLatin1());
      EXPECT_GT(next, at) << name.toStdString();
      at = next;
    }
  }
}
