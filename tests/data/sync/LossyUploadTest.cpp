// Changes queued offline and then uploaded through a proxy that spoils a share of the requests
// on their way to the real local backend: every change reaches the server exactly once, stock
// ends at start minus sold, and the queue drains while the faults go on.
#include "support/FaultProxy.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <map>

using namespace zanvo;
using zanvo::test::FaultProxy;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

// Measures whether a queue written offline drains completely and exactly once at several fault
// rates. Each case prepares rows straight on the server, signs a device in through a proxy that
// spoils nothing yet, disconnects it and queues 350 changes of three kinds: inserts, updates and
// deletes. The rate is then raised, the device reconnects, and the queue must empty. At the end
// the server is read directly, past the proxy, and compared with the id lists and stock tallies
// kept while writing.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
QString stamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// The name labels the test instance and the printed line, rate is the share of requests to spoil
// (0.03 is about 3 in 100), and seed goes to the proxy's options.
struct LossCase {
  const char* name;
  double rate;
  quint32 seed;
};

struct LossyUpload : test::DemoShopTest, ::testing::WithParamInterface<LossCase> {};

}  // namespace

TEST_P(LossyUpload, EveryQueuedChangeReachesTheServerOnceWhileFaultsGoOn) {
  const LossCase k = GetParam();
  // Faults stay off through sign-in and the first download, so the cases start from the same state
  // and differ only while the queue drains.
  FaultProxy proxy(quint16(server.port()), FaultProxy::Options{.spoilRate = 0.0, .seed = k.seed});
  // 30 vendor links of the shop, which the device removes offline (the rows the program deletes).
  QStringList linkIds;
  {
    // The links are made with the owner's token directly on the server before the device signs in,
    // so that its first sync brings them down. All 30 join the same product and vendor and differ
    // only in id.
    const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    const QString shopId = server.get("/rest/v1/shops?select=id", owner.accessToken).json().array().at(0).toObject()["id"].toString();
    const QString product =
        server.get("/rest/v1/products?select=id&limit=1", owner.accessToken).json().array().at(0).toObject()["id"].toString();
    const QString vendor = newId();
    ASSERT_EQ(server.upsert("vendors", {{"id", vendor}, {"shop_id", shopId}, {"name", "Lossy vendor"}}, owner.accessToken).status, 201);
    for (int i = 0; i < 30; ++i) {
      linkIds << newId();
      ASSERT_EQ(server.upsert("product_vendors", {{"id", linkIds.back()}, {"shop_id", shopId}, {"product_id", product},
                                                  {"vendor_id", vendor}}, owner.accessToken).status, 201);
    }
  }
  auto d = std::make_unique<test::SyncDevice>(proxy.baseUrl(), server.anonKey());
  d->store->setUploadRetryDelayMs(20, 320);
  ASSERT_TRUE(d->signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword));
  const QString shop = d->shopId(), me = d->userId();

  // Offline: 60 sales of two lines, 100 new customers, 40 of them edited, and 30 vendor links
  // removed: 350 queued changes.
  zanvo::test::await(d->store->disconnect());
  // Stock is read while disconnected, so the figures in stockBefore cannot shift under a download
  // before the sales are written.
  const Rows variants = d->store->getAll(
      "SELECT v.id, v.product_id, v.stock_quantity, p.name FROM product_variants v JOIN products p ON p.id = v.product_id "
      "WHERE p.track_stock = 1 AND v.stock_quantity >= 10 AND v.deleted_at IS NULL ORDER BY v.id LIMIT 6");
  ASSERT_GE(variants.size(), 2u) << "the demo shop has too few tracked products";
  std::map<QString, qint64> stockBefore, sold;
  for (const Row& v : variants) stockBefore[v.text("id")] = v.integer("stock_quantity");
  QStringList saleIds, lineIds, customerIds;
  for (int i = 0; i < 60; ++i) {
    const QString saleId = newId(), now = stamp();
    saleIds << saleId;
    d->store->writeTransaction([&](SqlExecutor& tx) {
      tx.execute("INSERT INTO sales(id, shop_id, salesperson_id, receipt_number, subtotal, discount_amount, tax_amount, "
                 "tax_rate_applied, total_amount, amount_paid, payment_method, is_return, sold_at, client_generated_id, "
                 "created_at, updated_at) VALUES (?, ?, ?, ?, 200, 0, 0, 0, 200, 200, 'cash', 0, ?, ?, ?, ?)",
                 {saleId, shop, me, 70000 + i, now, saleId, now, now});
      for (int line = 0; line < 2; ++line) {
        // Lines take the sizes in turn: with six sizes, sale 0 uses 0 and 1, sale 1 uses 2 and 3,
        // and sale 3 starts again at 0. The 120 lines then come to 20 for each size.
        const Row& v = variants[size_t((i * 2 + line) % int(variants.size()))];
        lineIds << newId();
        ++sold[v.text("id")];
        tx.execute("INSERT INTO sale_items(id, shop_id, sale_id, salesperson_id, product_variant_id, product_id, "
                   "product_name_snapshot, quantity, quantity_grams, unit_price, line_discount, tax_amount, line_total, created_at) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0, 100, 0, 0, 100, ?)",
                   {lineIds.back(), shop, saleId, me, v.text("id"), v.text("product_id"), v.text("name"), now});
      }
    });
  }
  for (int i = 0; i < 100; ++i) {
    customerIds << newId();
    const QString now = stamp();
    d->store->execute("INSERT INTO customers(id, shop_id, name, customer_type, credit_limit, created_by_user_id, created_at, updated_at) "
                      "VALUES (?, ?, ?, 'individual', 0, ?, ?, ?)",
                      {customerIds.back(), shop, QString("Lossy %1").arg(i), me, now, now});
  }
  // Each edit is queued as a change of its own behind the insert of the same customer, so the two
  // must reach the server in that order.
  for (int i = 0; i < 40; ++i)
    d->store->execute("UPDATE customers SET name = ? WHERE id = ?", {QString("Lossy edited %1").arg(i), customerIds[i]});
  // A delete queues a change only if the link is in the local store; links that had not come down
  // would leave the count below short of 350.
  for (const QString& link : linkIds) d->store->execute("DELETE FROM product_vendors WHERE id = ?", {link});
  // 60 sales of three rows are 180; with 100 customers, 40 edits and 30 deletes that makes 350.
  ASSERT_EQ(d->store->pendingUploadCount(), 350);

  proxy.setSpoilRate(k.rate);
  // Attempts are counted from here, so those made earlier do not use up the limit checked below.
  const qint64 attemptsBefore = d->store->uploadAttempts();
  QElapsedTimer clock;
  clock.start();
  zanvo::test::await(d->store->connect(d->connector));
  // The wait is a safety net only; progress is what is checked.
  ASSERT_TRUE(waitUntil([&] { return d->store->pendingUploadCount() == 0; }, 900000))
      << d->store->pendingUploadCount() << " left after " << d->store->uploadAttempts() - attemptsBefore << " attempts";
  const qint64 attempts = d->store->uploadAttempts() - attemptsBefore;
  std::printf("[ lossy    ] %s: %d of %d requests spoiled; drained in %.1f s with %lld upload attempts\n", k.name,
              proxy.spoiled(), proxy.requests(), double(clock.elapsed()) / 1000.0, static_cast<long long>(attempts));
  // Without a single spoiled request the run would say nothing about faults.
  EXPECT_GT(proxy.spoiled(), 0);
  // Each attempt sends at least one change, and a failed one halves the next: the number of
  // attempts stays a small multiple of the changes however the faults fall.
  EXPECT_LE(attempts, 8 * 350);
  // A refused write is listed here, so the empty queue was reached by delivery and not by giving
  // changes up.
  EXPECT_TRUE(d->connector->droppedWrites().empty());

  // What the server holds, read straight from it.
  proxy.setSpoilRate(0);
  const auto session = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  // Counts how often the server returns each id. Ids go out 50 at a time to keep the address
  // short: 120 line ids make requests of 50, 50 and 20, as mid() stops at the end of the list. An
  // id the server lacks gets no entry, so callers must also check the size or look the id up.
  auto countOf = [&](const QString& table, const QStringList& ids) {
    std::map<QString, int> seen;
    for (int from = 0; from < ids.size(); from += 50) {
      const auto r = server.get("/rest/v1/" + table + "?select=id&id=in.(" + ids.mid(from, 50).join(',') + ")", session.accessToken);
      EXPECT_EQ(r.status, 200) << r.body.toStdString();
      for (const auto& row : r.json().array()) ++seen[row.toObject().value("id").toString()];
    }
    return seen;
  };
  for (const auto& [table, ids] : {std::pair{QString("sales"), saleIds}, std::pair{QString("sale_items"), lineIds}}) {
    const auto seen = countOf(table, ids);
    // The size finds lost rows; the loop after it finds doubled ones, which share a single map
    // entry.
    EXPECT_EQ(seen.size(), size_t(ids.size())) << table.toStdString();
    for (const auto& [id, n] : seen) EXPECT_EQ(n, 1) << table.toStdString() << " " << id.toStdString();
  }
  const auto customers = countOf("customers", customerIds);
  // count() on a map is 0 or 1, so this checks only that each customer is there.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(customers.count(customerIds[i]), 1u) << i;
  // No link may remain, which shows that the deletes arrived and that none of the rows came back.
  EXPECT_TRUE(countOf("product_vendors", linkIds).empty());
  const auto named = server.get("/rest/v1/customers?select=id,name&name=like.Lossy%20edited*", session.accessToken);
  // Exactly 40 edited names: an insert sent again after its edit would put back the plain name and
  // lower this number.
  EXPECT_EQ(named.json().array().size(), 40);
  for (const auto& [variant, before] : stockBefore) {
    const auto r = server.get("/rest/v1/product_variants?select=stock_quantity&id=eq." + variant, session.accessToken);
    // Stops the test before at(0) is used on an empty array.
    ASSERT_EQ(r.json().array().size(), 1);
    // The expected figure has no floor at zero: a size that starts at 10 and sells 20 must end at
    // -10. A line applied twice would leave the stock one lower than expected.
    EXPECT_EQ(r.json().array().at(0).toObject().value("stock_quantity").toInteger(), before - sold[variant]) << variant.toStdString();
  }
}

// The sanitizer pass runs the lightest case only (scripts/test.sh): the others repeat it with
// more faults and take minutes instrumented.
INSTANTIATE_TEST_SUITE_P(Rates, LossyUpload,
                         ::testing::Values(LossCase{"Spoil03", 0.03, 3}, LossCase{"Spoil10", 0.10, 10},
                                           LossCase{"Spoil20", 0.20, 20}, LossCase{"Spoil30", 0.30, 30}),
                         [](const ::testing::TestParamInfo<LossCase>& i) { return std::string(i.param.name); });
