// A download writes the search words of its products and the day marks of its sizes once per
// batch instead of through the row triggers: what it leaves must be what the triggers leave,
// batch boundaries, replaced rows, rows no longer live and removed rows included.
#include "data/search/GlobalSearch.h"
#include "data/shared/AppSchema.h"
#include "platform/db/LocalStore.h"
#include "platform/sync/StreamingSyncDownloader.h"
#include "support/Await.h"
#include "support/FakeHttpServer.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::FakeHttpServer;
using zanvo::test::HttpReply;
using zanvo::test::HttpRequest;
using zanvo::test::waitUntil;

namespace {

QByteArray line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

struct Connector : SyncConnector {
  QString endpoint;
  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override { co_return SyncCredentials{endpoint, "t"}; }
  QCoro::Task<void> uploadData(LocalStore&) override { co_return; }
};

QJsonObject product(const QString& id, const QString& name, const QString& brand, const QString& barcode,
                    int active = 1, QJsonValue deletedAt = QJsonValue::Null) {
  return {{"shop_id", "s1"}, {"category_id", "c1"}, {"name", name},     {"brand", brand},         {"barcode", barcode},
          {"is_weighed", 0}, {"is_active", active}, {"track_stock", 1}, {"deleted_at", deletedAt}};
}
QJsonObject size(const QString& shop, double cost) {
  return {{"shop_id", shop}, {"product_id", "k1"}, {"size_label", "1 kg"}, {"cost_price", cost}, {"is_active", 1}};
}
QJsonObject lineOf(const QString& shop, const QString& size) {
  return {{"shop_id", shop}, {"sale_id", "x"}, {"product_variant_id", size}, {"quantity", 1}, {"line_total", 10.0}};
}

// One download: (table, id, row) PUTs, or a REMOVE where the row is empty.
using Op = std::tuple<QString, QString, QJsonObject>;

struct Till {
  QTemporaryDir dir;
  FakeHttpServer server;
  std::unique_ptr<LocalStore> store;
  std::shared_ptr<Connector> connector = std::make_shared<Connector>();
  std::shared_ptr<StreamingSyncDownloader> downloader;
  qint64 op = 0;
  qint64 sum = 0;
  int count = 0;

  explicit Till(const Schema& schema, int rowsPerTransaction = 2 /* batches end inside a table */,
                bool inMemory = false) {
    store = LocalStore::open(inMemory ? QStringLiteral(":memory:") : dir.filePath("pos_app.db"), schema);
    StreamingSyncDownloader::Options o;
    o.applyRowsPerTransaction = rowsPerTransaction;
    o.firstSyncApplyRowsPerTransaction = rowsPerTransaction;
    downloader = std::make_shared<StreamingSyncDownloader>(o);
    store->setDownloader(downloader);
    connector->endpoint = server.url();
    server.handler = [](const HttpRequest& r) {
      if (r.path() == "/sync/stream") return HttpReply{200, "", true};
      return HttpReply{404, "{}"};
    };
    zanvo::test::await(store->connect(connector));
    EXPECT_TRUE(waitUntil([&] { return server.openStreams() == 1 && store->status().connected; }));
  }
  ~Till() {
    zanvo::test::await(store->disconnect());
    store->setDownloader(nullptr);
  }
  void download(const std::vector<Op>& ops) {
    QJsonArray data;
    for (const auto& [table, id, row] : ops) {
      ++op;
      sum += op;
      QJsonObject o{{"op_id", QString::number(op)},
                    {"op", row.isEmpty() ? "REMOVE" : "PUT"},
                    {"object_type", table},
                    {"object_id", id},
                    {"checksum", op}};
      if (!row.isEmpty()) {
        o["data"] = QString::fromUtf8(line(row));
        ++count;
      } else {
        --count;
      }
      data.append(o);
    }
    const int applied = downloader->checkpointsApplied();
    const QJsonArray buckets{QJsonObject{{"bucket", "b"}, {"checksum", qint64(qint32(sum))}, {"count", count}}};
    server.pushLine(line({{"checkpoint", QJsonObject{{"last_op_id", QString::number(op)}, {"buckets", buckets}}}}));
    server.pushLine(line({{"data", QJsonObject{{"bucket", "b"}, {"data", data}, {"has_more", false}}}}));
    server.pushLine(line({{"checkpoint_complete", QJsonObject{{"last_op_id", QString::number(op)}}}}));
    ASSERT_TRUE(waitUntil([&] { return downloader->checkpointsApplied() > applied; }));
  }
  QStringList rows(const QString& sql) {
    QStringList out;
    for (const Row& r : store->getAll(sql)) out << r.text("a") + ":" + r.text("b");
    return out;
  }
  QStringList words() { return rows("SELECT product_id AS a, word AS b FROM product_search_words ORDER BY 1, 2"); }
  QStringList marks() { return rows("SELECT shop_id AS a, day AS b FROM day_changes ORDER BY 1, 2"); }
};

}  // namespace

TEST(DownloadBatchWork, LeavesWhatTheRowTriggersLeave) {
  Schema rowByRow = appSchema();
  rowByRow.batchWork.clear();
  Till batched(appSchema()), triggered(rowByRow);
  const QString k6Apfel = QString::fromUtf8("k6:\xC3\x84pfel");
  // Each download, then the words and the marks it must leave (the marks are cleared after each).
  const std::vector<std::tuple<const char*, std::vector<Op>, QStringList, QStringList>> steps{
      {"first sync",
       {{"products", "k1", product("k1", "Kolson Macaroni", "Kolson", "111")},
        {"products", "k2", product("k2", "Tapal Tea", "Tapal", "")},
        {"products", "k3", product("k3", "Shan Masala", "Shan", "333")},
        {"products", "k4", product("k4", "Old Soap", "Lux", "", 0)},
        {"products", "k5", product("k5", "Gone Rusk", "", "", 1, "2025-01-01T00:00:00Z")},
        // Spaces in a row, a word twice, and letters beyond ASCII, which keep their case.
        {"products", "k6", product("k6", QString::fromUtf8("Chai  CHAI \xC3\x84PFEL "), "", "")},
        {"sale_items", "l1", lineOf("s1", "v1")},
        {"sale_items", "l2", lineOf("s2", "v2")}},
       {"k1:111", "k1:kolson", "k1:macaroni", "k2:tapal", "k2:tea", "k3:333", "k3:masala", "k3:shan", "k6:chai",
        k6Apfel},
       {}},
      {"sizes arrive for lines already sold",
       {{"product_variants", "v1", size("s1", 100)},
        {"product_variants", "v2", size("s2", 100)},
        {"product_variants", "v3", size("s3", 100)}},
       {"k1:111", "k1:kolson", "k1:macaroni", "k2:tapal", "k2:tea", "k3:333", "k3:masala", "k3:shan", "k6:chai",
        k6Apfel},
       {"s1:*", "s2:*"}},
      {"renamed, no longer live, back to live, removed; one cost changed",
       {{"products", "k1", product("k1", "Kolson Penne", "Kolson", "222")},
        {"products", "k2", product("k2", "Tapal Tea", "Tapal", "", 0)},
        {"products", "k4", product("k4", "Old Soap", "Lux", "")},
        {"products", "k3", {}},
        {"product_variants", "v1", size("s1", 100)},
        {"product_variants", "v2", size("s2", 120)}},
       {"k1:222", "k1:kolson", "k1:penne", "k4:lux", "k4:old", "k4:soap", "k6:chai", k6Apfel},
       {"s2:*"}},
      {"a size removed",
       {{"product_variants", "v1", {}}},
       {"k1:222", "k1:kolson", "k1:penne", "k4:lux", "k4:old", "k4:soap", "k6:chai", k6Apfel},
       {"s1:*"}},
  };
  for (const auto& [what, ops, words, marks] : steps) {
    SCOPED_TRACE(what);
    for (Till* till : {&batched, &triggered}) {
      till->store->execute("DELETE FROM day_changes");
      till->download(ops);
      EXPECT_EQ(till->words(), words);
      EXPECT_EQ(till->marks(), marks);
      EXPECT_EQ(till->store->get("SELECT count(*) AS n FROM download_batch").integer("n"), 0);
    }
  }
}

// A batch of many products has its words written in the order of the word index or, when a
// first sync has set that index aside, of the products; on a file by statements of many rows
// stepped on the writer's own connection, in memory through the store. Every word lands either
// way, once per product, as the row triggers write them, whatever the count of words and
// wherever a product's repeated word falls among them.
TEST(DownloadBatchWork, ManyProductsGetEveryWordWithOrWithoutTheWordIndex) {
  Schema rowByRow = appSchema();
  rowByRow.batchWork.clear();
  // Products of five words each: "item", their number, "shared", a brand, a barcode.
  const auto items = [](int n, int active = 1) {
    std::vector<Op> ops;
    for (int i = 0; i < n; ++i) {
      const QString id = QStringLiteral("p%1").arg(i, 3, 10, QChar('0'));
      ops.push_back({"products", id,
                     product(id, QStringLiteral("Item %1 Shared").arg(i), QStringLiteral("Brand%1").arg(i % 7),
                             QString::number(9000 + i), active)});
    }
    return ops;
  };
  // A word repeated far more often than any statement holds rows, so its copies fill whole
  // statements and run across their ends; after the others' in either order (digits and
  // brands sort before it, and so do the other products' ids). Another repeats a word or two.
  std::vector<Op> repeated = items(40);
  repeated.push_back({"products", "p999", product("p999", QStringLiteral("Chai ").repeated(300) + "CHAI", "chai", "")});
  repeated.push_back({"products", "p998", product("p998", "Tapal Tea tea TEA", "Tapal", "77")});
  // (what, the products, how many words they leave)
  const std::vector<std::tuple<const char*, std::vector<Op>, int>> catalogues{
      {"1,505 words", items(301), 301 * 5},
      {"640 words, a count that many statement sizes divide", items(128), 128 * 5},
      {"a product's word repeated hundreds of times", repeated, 40 * 5 + 1 + 3},
      {"no product live", items(3, 0), 0},
  };
  for (const auto& [what, ops, count] : catalogues)
    for (const bool inMemory : {false, true})
      for (const bool wordIndex : {true, false}) {
        SCOPED_TRACE(
            QStringLiteral("%1; %2, %3")
                .arg(what, inMemory ? "in memory" : "on a file", wordIndex ? "with the word index" : "without it")
                .toStdString());
        Till batched(appSchema(), 1000, inMemory), triggered(rowByRow, 1000, inMemory);
        if (!wordIndex) batched.store->execute("DROP INDEX product_search_words_word");
        batched.download(ops);
        triggered.download(ops);
        EXPECT_EQ(batched.words().size(), count);
        EXPECT_EQ(batched.words(), triggered.words());
      }
}

// A product written on the till, not downloaded, still has its words written by its trigger.
TEST(DownloadBatchWork, LocalWritesKeepTheirWords) {
  Till till(appSchema());
  till.download({{"products", "k1", product("k1", "Kolson Macaroni", "Kolson", "")}});
  till.store->execute(
      "INSERT INTO products(id, shop_id, category_id, name, is_weighed, is_active, track_stock) "
      "VALUES ('k9', 's1', 'c1', 'Nestle Milkpak', 0, 1, 1)");
  EXPECT_EQ(till.words(), (QStringList{"k1:kolson", "k1:macaroni", "k9:milkpak", "k9:nestle"}));
}

namespace {

// The indexes a first sync builds at its end, as the store made them.
QStringList deferredIndexSql(LocalStore& store) {
  QStringList out;
  for (const auto& d : store.schema().deferredIndexes)
    for (const QString& name : d.indexes) {
      const auto r = store.getOptional("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?", {name});
      out << name + ": " + (r ? r->text("sql") : QStringLiteral("(missing)"));
    }
  return out;
}

std::vector<Op> catalogue(int from, int n) {
  std::vector<Op> ops;
  for (int i = from; i < from + n; ++i) {
    const QString id = QStringLiteral("p%1").arg(i, 6, 10, QLatin1Char('0'));
    QJsonObject s = size("s1", 10);
    s["product_id"] = id;
    ops.push_back({"product_variants", QStringLiteral("v%1").arg(i, 6, 10, QLatin1Char('0')), s});
    ops.push_back({"products", id, product(id, QStringLiteral("Item %1 rice").arg(i), "Brand", QString::number(i))});
  }
  return ops;
}

}  // namespace

// A first sync filling large tables from empty drops some indexes and builds them at its end;
// whatever happens between, the file ends with every index, whole and agreeing with its rows,
// and the words of every product.
TEST(DownloadBatchWork, AFirstSyncEndsWithEveryIndexWhole) {
  const int n = 6000;  // past the size that defers the indexes
  // (what happens first, the products downloaded)
  const std::vector<std::pair<const char*, std::function<void(Till&)>>> cases{
      {"a first sync", [](Till&) {}},
      {"an earlier apply stopped after dropping them",
       [](Till& till) {
         // As an apply killed between its first batch and its last leaves the file.
         for (const auto& d : till.store->schema().deferredIndexes)
           for (const QString& name : d.indexes) {
             const QString sql = till.store->get("SELECT sql FROM sqlite_master WHERE name = ?", {name}).text("sql");
             till.store->execute("INSERT INTO ps_deferred_indexes (name, tbl, sql) VALUES (?, ?, ?)",
                                 {name, d.table, sql});
             till.store->execute("DROP INDEX " + name);
           }
       }},
  };
  for (const auto& [what, before] : cases) {
    SCOPED_TRACE(what);
    Till till(appSchema(), 1000);
    const QStringList made = deferredIndexSql(*till.store);
    ASSERT_FALSE(made.join("\n").contains("(missing)"));
    before(till);
    till.download(catalogue(0, n));
    EXPECT_EQ(deferredIndexSql(*till.store), made);
    EXPECT_EQ(till.store->get("SELECT count(*) AS n FROM ps_deferred_indexes").integer("n"), 0);
    EXPECT_EQ(till.store->get("PRAGMA integrity_check").text("integrity_check"), "ok");
    EXPECT_EQ(till.store->get("SELECT count(*) AS n FROM product_search_words").integer("n"), 4 * n);
    EXPECT_EQ(till.rows("SELECT product_id AS a, word AS b FROM product_search_words INDEXED BY "
                        "product_search_words_word WHERE word = '4321'"),
              QStringList{"p004321:4321"});
    // Rows added later keep them up.
    till.download(catalogue(n, 10));
    EXPECT_EQ(till.store->get("PRAGMA integrity_check").text("integrity_check"), "ok");
  }
}
