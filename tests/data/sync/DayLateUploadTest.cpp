// A salesperson's till offline for a day: its sales, lines, printed copies, a new customer and
// its own refunds reach the server 24 hours later through a proxy that spoils a share of the
// requests, and the server takes every row (no sale is refused for its age).
#include "support/FaultProxy.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <map>

using namespace zanvo;
using zanvo::test::FaultProxy;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

// Runs one test in which a device signs in through a fault proxy, disconnects, writes a day's rows
// into its local store, and reconnects once the server's clock file has moved on by 24 hours. The
// rows then go from the store's upload queue through the proxy to a real local server. Two
// tallies, stockBefore and sold, are filled around the offline writes and compared with the
// server's stock at the end. Order matters: stock is read after the disconnect, and the queue is
// counted before the reconnect begins to empty it.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

TEST(DayLateUpload, ATillOfflineForADayUploadsEveryRowOfItsDay) {
  QTemporaryDir data, clockDir;
  const QString clockFile = clockDir.filePath("clock");
  // Truncate drops the earlier number whole, and closing f at the end of the lambda writes the new
  // one out. An ASSERT here leaves only the lambda, so a failed open is reported while the test
  // runs on.
  auto setClock = [&](qint64 seconds) {
    QFile f(clockFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::number(seconds));
  };
  setClock(0);
  LocalServerProcess server;
  // The token lifetime of 400000 is well above the 86400 the clock file holds later, so the jump
  // of a day does not by itself outlast the session the device signed in with.
  ASSERT_TRUE(server.start({.demo = true, .extraArgs = {"--clock-file", clockFile, "--token-ttl", "400000"}, .dataDir = data.path()}))
      << server.log().toStdString();
  // The spoil rate starts at zero so that sign-in and the first download meet no faults; it is
  // raised just before the reconnect.
  FaultProxy proxy(quint16(server.port()), FaultProxy::Options{.spoilRate = 0.0, .seed = 24});
  test::SyncDevice d(proxy.baseUrl(), server.anonKey());
  d.store->setUploadRetryDelayMs(20, 320);
  ASSERT_TRUE(d.signIn(LocalServerProcess::kDemoSalesPhone, LocalServerProcess::kDemoSalesPassword));
  const QString shop = d.shopId(), me = d.userId();

  zanvo::test::await(d.store->disconnect());
  // Read after the disconnect, so no download can change the stock between this reading and the
  // sales below. ORDER BY with LIMIT keeps the choice of sizes the same for the same data.
  const Rows variants = d.store->getAll(
      "SELECT v.id, v.product_id, v.stock_quantity, p.name FROM product_variants v JOIN products p ON p.id = v.product_id "
      "WHERE p.track_stock = 1 AND v.stock_quantity >= 10 AND v.deleted_at IS NULL ORDER BY v.id LIMIT 4");
  ASSERT_GE(variants.size(), 2u);
  std::map<QString, qint64> stockBefore, sold;
  for (const Row& v : variants) stockBefore[v.text("id")] = v.integer("stock_quantity");
  const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  QStringList saleIds;
  const QString customer = newId();
  d.store->execute("INSERT INTO customers(id, shop_id, name, customer_type, credit_limit, created_by_user_id, created_at, updated_at) "
                   "VALUES (?, ?, 'Day-late customer', 'individual', 0, ?, ?, ?)",
                   {customer, shop, me, at, at});
  for (int i = 0; i < 20; ++i) {
    const QString saleId = newId();
    saleIds << saleId;
    // Sale, lines and print are written in one transaction, so the store holds them together or
    // not at all. Only the first sale names the customer, whose row was inserted before it.
    d.store->writeTransaction([&](SqlExecutor& tx) {
      tx.execute("INSERT INTO sales(id, shop_id, salesperson_id, customer_id, receipt_number, subtotal, discount_amount, tax_amount, "
                 "tax_rate_applied, total_amount, amount_paid, payment_method, is_return, sold_at, client_generated_id, "
                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 200, 0, 0, 0, 200, 200, 'cash', 0, ?, ?, ?, ?)",
                 {saleId, shop, me, i == 0 ? QVariant(customer) : QVariant(), 80000 + i, at, saleId, at, at});
      for (int line = 0; line < 2; ++line) {
        // Neighbouring sales overlap by one size: with four sizes, sale 3 takes (3 + 0) % 4 = 3
        // and (3 + 1) % 4 = 0. Over 20 sales that is ten lines for each of the four.
        const Row& v = variants[size_t((i + line) % int(variants.size()))];
        ++sold[v.text("id")];
        tx.execute("INSERT INTO sale_items(id, shop_id, sale_id, salesperson_id, product_variant_id, product_id, "
                   "product_name_snapshot, quantity, quantity_grams, unit_price, line_discount, tax_amount, line_total, created_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0, 100, 0, 0, 100, ?)",
                   {newId(), shop, saleId, me, v.text("id"), v.text("product_id"), v.text("name"), at});
      }
      tx.execute("INSERT INTO sale_prints(id, shop_id, sale_id, copy_number, printed_by_user_id, printed_at, created_at, updated_at) "
                 "VALUES (?, ?, ?, 1, ?, ?, ?, ?)",
                 {newId(), shop, saleId, me, at, at, at});
    });
  }
  // Two of its own sales refunded the same day, as the refund sheet writes them: the first in
  // full, the second one line of two.
  QStringList refundIds;
  for (int i = 0; i < 2; ++i) {
    const QString refundId = newId();
    refundIds << refundId;
    const bool full = i == 0;
    // The line ids are random, so which line comes first is not known beforehand. The tally and
    // the refund lines therefore use the ids read back here, not the order of the sale loop.
    const Rows lines = d.store->getAll("SELECT product_variant_id, product_id, quantity FROM sale_items WHERE sale_id = ? ORDER BY id",
                                       {saleIds[i]});
    d.store->writeTransaction([&](SqlExecutor& tx) {
      const double total = full ? 200 : 100;
      tx.execute("INSERT INTO sales(id, shop_id, salesperson_id, receipt_number, subtotal, discount_amount, tax_amount, "
                 "total_amount, payment_method, is_return, original_sale_id, sold_at, refund_reason, client_generated_id, "
                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 0, 0, ?, 'cash', 1, ?, ?, 'damaged', ?, ?, ?)",
                 {refundId, shop, me, 80100 + i, total, total, saleIds[i], at, refundId, at, at});
      // Only the full refund marks its original sale. This update is a queued change of its own,
      // beside the refund's sale row and lines.
      if (full) tx.execute("UPDATE sales SET refunded_at = ?, updated_at = ? WHERE id = ?", {at, at, saleIds[i]});
      for (size_t l = 0; l < (full ? lines.size() : 1); ++l) {
        // A refunded piece goes back on the shelf, so it is taken off the sold tally that the
        // final stock check subtracts.
        --sold[lines[l].text("product_variant_id")];
        tx.execute("INSERT INTO sale_items(id, shop_id, sale_id, product_variant_id, product_id, product_name_snapshot, quantity, "
                   "unit_price, line_discount, tax_amount, line_total, created_at) VALUES (?, ?, ?, ?, ?, 'back', 1, 100, 0, 0, 100, ?)",
                   {newId(), shop, refundId, lines[l].text("product_variant_id"), lines[l].text("product_id"), at});
      }
    });
  }
  // Worked out: 20 sales of four rows are 80, the customer is 1, the full refund is 4 (its sale
  // row, the update, two lines) and the partial one is 2, which makes 87.
  const int queued = d.store->pendingUploadCount();
  ASSERT_EQ(queued, 87);  // a customer, 20 sales of a sale row, two lines and a print, two refunds

  // A day later, on a bad network.
  setClock(24 * 3600);
  proxy.setSpoilRate(0.1);
  zanvo::test::await(d.store->connect(d.connector));
  ASSERT_TRUE(waitUntil([&] { return d.store->pendingUploadCount() == 0; }, 900000)) << d.store->pendingUploadCount() << " left";
  // A write refused for good is listed here, so an empty queue alone does not prove delivery.
  // Reporting them one by one names the table, id and code.
  for (const auto& w : d.connector->droppedWrites())
    ADD_FAILURE() << "refused: " << w.table.toStdString() << " " << w.id.toStdString() << " " << w.code.toStdString() << " "
                  << w.message.toStdString();

  proxy.setSpoilRate(0);
  const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  auto count = [&](const QString& path) { return server.get("/rest/v1/" + path, owner.accessToken).json().array().size(); };
  // Sales use receipt numbers 80000 to 80019 and refunds 80100 and 80101, so the half-open range
  // holds 20 + 2 rows.
  EXPECT_EQ(count("sales?select=id&receipt_number=gte.80000&receipt_number=lt.80200"), 22);
  // 40 sold lines, two from the full refund and one from the partial refund.
  EXPECT_EQ(count("sale_items?select=id&sale_id=in.(" + (saleIds + refundIds).join(',') + ")"), 43);
  EXPECT_EQ(count("sale_prints?select=id&sale_id=in.(" + saleIds.join(',') + ")"), 20);
  EXPECT_EQ(count("customers?select=id&id=eq." + customer), 1);
  for (const auto& [variant, before] : stockBefore) {
    const auto r = server.get("/rest/v1/product_variants?select=stock_quantity&id=eq." + variant, owner.accessToken);
    // A row applied twice after a spoiled reply would show here as too low or too high a stock. A
    // size that was never sold reads as 0, because operator[] adds a zero entry.
    EXPECT_EQ(r.json().array().at(0).toObject().value("stock_quantity").toInteger(), before - sold[variant]) << variant.toStdString();
  }
}

}  // namespace
