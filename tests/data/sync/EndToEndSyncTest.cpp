// Two or three "devices" (each its own database, backend client, connector and download
// stream) against the local backend on 127.0.0.1.
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

// Checks sync between devices that share one local server: what one store writes is uploaded, and
// the others receive it by download. Each test takes devices from the E2E fixture, changes rows in
// a local store or at the data API, and then polls with waitUntil, since uploads and downloads
// finish in their own time. The tests cover first sync, passing a row on, conflicting edits,
// stock, the wall between shops and a server restart. The waits of 600000 ms are upper bounds, not
// expected times.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
QString stamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

struct Device : test::SyncDevice {
  using SyncDevice::SyncDevice;
  // Gives nullopt both when the row is absent and when its name is null. An empty optional
  // compares unequal to a string, so a wait on a name simply goes on until the row arrives.
  std::optional<QString> customerName(const QString& id) {
    auto r = store->getOptional("SELECT name FROM customers WHERE id = ?", {id});
    return r ? r->textOrNull("name") : std::nullopt;
  }
  // Writes to the local store only; the upload follows separately. Shop and user ids come from the
  // device, so it must be signed in first.
  void addCustomer(const QString& id, const QString& name) {
    const QString now = stamp();
    store->execute("INSERT INTO customers(id, shop_id, name, customer_type, credit_limit, created_by_user_id, created_at, updated_at) "
                   "VALUES (?, ?, ?, 'individual', 0, ?, ?, ?)",
                   {id, shopId(), name, userId(), now, now});
  }
};

// Fixes the device type of the base fixture's templates, so tests get customerName and
// addCustomer. What owner() and salesperson() return is used at once, while device() still needs a
// signIn.
struct E2E : test::DemoShopTest {
  std::unique_ptr<Device> device() { return DemoShopTest::device<Device>(); }
  std::unique_ptr<Device> owner() { return DemoShopTest::owner<Device>(); }
  std::unique_ptr<Device> salesperson() { return DemoShopTest::salesperson<Device>(); }
};

}  // namespace

TEST_F(E2E, SignInBringsTheUsersOwnRowsBySync) {
  auto a = owner();
  // Sign-in returns once the account's row is in; the checkpoint it came with may still be
  // applying its later batches, and "synced" is set only after the last.
  ASSERT_TRUE(waitUntil([&] { return a->store->status().hasSynced == true; }, 600000));
  const auto me = a->store->get("SELECT role, shop_id FROM users WHERE id = ?", {a->userId()});
  EXPECT_EQ(me.text("role"), "owner");
  EXPECT_EQ(a->store->get("SELECT COUNT(*) AS n FROM shops WHERE id = ?", {me.text("shop_id")}).integer("n"), 1);
  // Rows that came down by sync must not be queued to go back up.
  EXPECT_EQ(a->store->pendingUploadCount(), 0);
  EXPECT_EQ(localDataOwner(*a->store), a->userId());
}

TEST_F(E2E, CustomerWrittenOnOneStoreAppearsOnAnotherOfTheSameShop) {
  auto a = owner();
  auto b = salesperson();
  // The rest of the test rests on this: rows of one shop do not reach the devices of another.
  ASSERT_EQ(a->shopId(), b->shopId());
  const QString id = newId();
  a->addCustomer(id, "Rashid Traders");
  ASSERT_TRUE(waitUntil([&] { return b->customerName(id) == "Rashid Traders"; }, 600000));
  // B can show the row before A has noted its own upload as done, so the empty queue is waited for
  // separately.
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 600000));
}

TEST_F(E2E, PendingLocalChangeIsNotOverwrittenByAnOlderDownload) {
  auto a = owner();
  auto b = salesperson();
  const QString id = newId();
  a->addCustomer(id, "Original");
  // B must hold the row before it goes offline, or its UPDATE would match nothing and queue no
  // change.
  ASSERT_TRUE(waitUntil([&] { return b->customerName(id) == "Original"; }, 600000));

  // B edits while offline; A's edit reaches the server meanwhile.
  zanvo::test::await(b->store->disconnect());
  b->store->execute("UPDATE customers SET name = 'From B' WHERE id = ?", {id});
  a->store->execute("UPDATE customers SET name = 'From A' WHERE id = ?", {id});
  // Once A's queue is empty the server holds 'From A', so B reconnects to a server whose value
  // differs from its own unsent edit.
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 600000));

  QStringList seenOnB;
  // Registered before the reconnect, so that a 'From A' shown only briefly is recorded too; the
  // final name alone would not reveal it.
  auto watch = b->store->watch("SELECT name FROM customers WHERE id = ?", {id},
                               [&](const Rows& rows) { if (!rows.empty()) seenOnB << rows.front().text("name"); });
  zanvo::test::await(b->store->connect(b->connector));
  ASSERT_TRUE(waitUntil([&] { return b->store->pendingUploadCount() == 0 && a->customerName(id) == "From B"; }, 600000));
  // A checkpoint still held back could change the row when it is applied, so the name is checked
  // only once none is held.
  ASSERT_TRUE(waitUntil([&] { return b->downloader->checkpointsApplied() >= 1 && !b->downloader->holdingCheckpoint(); }, 600000));
  EXPECT_EQ(b->customerName(id), "From B");
  EXPECT_FALSE(seenOnB.contains("From A")) << seenOnB.join(" | ").toStdString();
}

TEST_F(E2E, SaleUploadedFromOneStoreLowersStockEverywhere) {
  auto a = owner();
  auto b = salesperson();
  auto v = a->store->getOptional(
      "SELECT v.id, v.product_id, v.stock_quantity, p.name FROM product_variants v JOIN products p ON p.id = v.product_id "
      "WHERE p.track_stock = 1 AND v.stock_quantity >= 5 AND v.deleted_at IS NULL LIMIT 1");
  ASSERT_TRUE(v.has_value()) << "the demo shop has no tracked product";
  const QString variant = v->text("id");
  const qint64 before = v->integer("stock_quantity");
  const QString saleId = newId(), now = stamp(), shop = a->shopId();
  // The test itself writes only the sale and its line and never touches stock_quantity; the drop
  // in stock has to follow from the line of quantity 2.
  a->store->writeTransaction([&](SqlExecutor& tx) {
    tx.execute("INSERT INTO sales(id, shop_id, salesperson_id, receipt_number, subtotal, discount_amount, tax_amount, "
               "tax_rate_applied, total_amount, amount_paid, payment_method, is_return, sold_at, client_generated_id, "
               "created_at, updated_at) VALUES (?, ?, ?, 9001, 200, 0, 0, 0, 200, 200, 'cash', 0, ?, ?, ?, ?)",
               {saleId, shop, a->userId(), now, saleId, now, now});
    tx.execute("INSERT INTO sale_items(id, shop_id, sale_id, salesperson_id, product_variant_id, product_id, "
               "product_name_snapshot, quantity, quantity_grams, unit_price, line_discount, tax_amount, line_total, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, 2, 0, 100, 0, 0, 200, ?)",
               {newId(), shop, saleId, a->userId(), variant, v->text("product_id"), v->text("name"), now});
  });
  auto stockOn = [&](Device& d) { return d.store->get("SELECT stock_quantity FROM product_variants WHERE id = ?", {variant}).integer("stock_quantity"); };
  // Both stores must reach the same figure: a start of 5 gives 3 on A and on B. A sale taken off
  // twice would give 1.
  ASSERT_TRUE(waitUntil([&] { return stockOn(*a) == before - 2 && stockOn(*b) == before - 2; }, 600000))
      << "A: " << stockOn(*a) << " B: " << stockOn(*b) << " before: " << before;
  EXPECT_EQ(b->store->get("SELECT COUNT(*) AS n FROM sales WHERE id = ?", {saleId}).integer("n"), 1);
}

TEST_F(E2E, AnotherShopsUserCannotReadOrWriteTheFirstShopsRows) {
  auto a = owner();
  const QString shop1 = a->shopId();
  const QString custId = newId();
  a->addCustomer(custId, "Shop one customer");
  // The customer must be on the server before the second shop looks for it, or its absence there
  // would prove nothing.
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 600000));

  auto signup = server.function("signup-shop", QJsonObject{{"business_name", "Second Shop"}, {"business_type", "general"},
                                                           {"owner_name", "Second Owner"}, {"owner_phone", "03459990001"},
                                                           {"owner_cnic", "4210199999991"}, {"email", "second@shop.pk"},
                                                           {"password", "second-pass-123"}});
  ASSERT_EQ(signup.status, 200) << signup.body.toStdString();

  auto c = device();
  ASSERT_TRUE(c->signIn("second@shop.pk", "second-pass-123"));
  EXPECT_NE(c->shopId(), shop1);
  EXPECT_FALSE(c->customerName(custId).has_value());
  EXPECT_EQ(c->store->get("SELECT COUNT(*) AS n FROM customers WHERE shop_id = ?", {shop1}).integer("n"), 0);
  EXPECT_EQ(c->store->get("SELECT COUNT(*) AS n FROM users WHERE shop_id = ?", {shop1}).integer("n"), 0);

  // Straight at the data API with the second owner's token.
  auto rows = zanvo::test::await(c->backend->select("customers", Query().eq("id", custId)));
  // A read across shops gives an empty list and no error, while the write below throws
  // DataApiError.
  EXPECT_TRUE(rows.isEmpty());
  try {
    zanvo::test::await(c->backend->upsert("customers", QJsonObject{{"id", custId}, {"shop_id", shop1}, {"name", "hijacked"}}));
    // Reached only when the upsert returns without throwing.
    ADD_FAILURE() << "write into another shop went through";
  } catch (const DataApiError& e) {
    EXPECT_EQ(e.code(), "42501");
  }
  // The same write queued on the device is refused for good and listed.
  c->store->execute("INSERT INTO customers(id, shop_id, name) VALUES (?, ?, 'hijacked')", {newId(), shop1});
  // The local store accepts the foreign shop id, so the refusal comes during the upload and shows
  // up in droppedWrites.
  ASSERT_TRUE(waitUntil([&] { return c->connector->droppedWrites().size() == 1; }, 600000));
  EXPECT_EQ(c->connector->droppedWrites()[0].code, "42501");
  EXPECT_EQ(a->customerName(custId), "Shop one customer");
}

TEST_F(E2E, BackendStoppedDuringUploadEndsWithEveryRowOnTheServerOnce) {
  auto a = owner();
  // The port is kept for the restart, because the device goes on using the address it was created
  // with.
  const int port = server.port();
  QStringList ids;
  for (int i = 0; i < 350; ++i) {
    ids << newId();
    a->addCustomer(ids.back(), QString("Bulk %1").arg(i));
  }
  // Waits for the first change to leave the queue, so the stop comes after uploading has begun.
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() < 350; }, 600000));
  server.stop();
  const qint64 left = a->store->pendingUploadCount();
  // Leaves the server down for half a second with the event loop running, so the device can try
  // and fail meanwhile.
  QTest::qWait(500);

  LocalServerProcess::Options o;
  // The same data directory brings back the accounts and the rows stored before the stop.
  o.dataDir = data.path();
  o.extraArgs = {"--port", QString::number(port)};
  ASSERT_TRUE(server.start(o)) << server.log().toStdString();
  ASSERT_TRUE(waitUntil([&] { return a->store->pendingUploadCount() == 0; }, 600000)) << "left before restart: " << left;

  auto session = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  auto r = server.get("/rest/v1/customers?select=id&name=like.Bulk*", session.accessToken);
  ASSERT_EQ(r.status, 200);
  QMap<QString, int> seen;
  for (const auto& row : r.json().array()) ++seen[row.toObject().value("id").toString()];
  EXPECT_EQ(seen.size(), ids.size());
  // value() gives 0 for an id that is not there, so a lost row and a doubled one both fail this
  // check.
  for (const auto& id : ids) EXPECT_EQ(seen.value(id), 1) << id.toStdString();
}
