#include "platform/db/LocalStore.h"
#include "platform/sync/StreamingSyncDownloader.h"
#include "support/Await.h"
#include "support/FakeHttpServer.h"
#include "support/TestUtil.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace zanvo;
using zanvo::test::FakeHttpServer;
using zanvo::test::HttpReply;
using zanvo::test::HttpRequest;
using zanvo::test::waitUntil;

namespace {

struct FakeConnector : SyncConnector {
  QString endpoint;
  int credentialCalls = 0;
  int invalidations = 0;
  bool uploadsFail = false;
  std::vector<QString> uploaded;

  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override {
    ++credentialCalls;
    co_return SyncCredentials{endpoint, "tok-" + QString::number(credentialCalls)};
  }
  QCoro::Task<void> uploadData(LocalStore& store) override {
    if (uploadsFail) throw SocketError("offline");
    auto batch = store.getCrudBatch(100);
    if (!batch) co_return;
    for (const auto& e : batch->crud) uploaded.push_back(e.table + '/' + e.id);
    store.completeCrudBatch(*batch);
    co_return;
  }
  void invalidateCredentials() override { ++invalidations; }
};

// Hands out credentials only when the test opens the gate (a slow sign-in service).
struct GatedConnector : FakeConnector {
  QTimer gate;
  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override {
    ++credentialCalls;
    gate.setSingleShot(true);
    co_await gate;
    co_return SyncCredentials{endpoint, "tok"};
  }
};

QByteArray line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray checkpoint(qint64 lastOp, std::vector<std::tuple<QString, qint64, int>> buckets,
                      std::optional<qint64> wc = {}) {
  QJsonArray bs;
  for (const auto& [name, sum, count] : buckets)
    bs.append(QJsonObject{{"bucket", name}, {"checksum", sum}, {"count", count}});
  QJsonObject c{{"last_op_id", QString::number(lastOp)}, {"buckets", bs}};
  if (wc) c["write_checkpoint"] = QString::number(*wc);
  return line({{"checkpoint", c}});
}

QByteArray diff(qint64 lastOp, std::vector<std::tuple<QString, qint64, int>> updated, QStringList removed = {},
                std::optional<qint64> wc = {}) {
  QJsonArray bs;
  for (const auto& [name, sum, count] : updated)
    bs.append(QJsonObject{{"bucket", name}, {"checksum", sum}, {"count", count}});
  QJsonObject c{{"last_op_id", QString::number(lastOp)},
                {"updated_buckets", bs},
                {"removed_buckets", QJsonArray::fromStringList(removed)}};
  if (wc) c["write_checkpoint"] = QString::number(*wc);
  return line({{"checkpoint_diff", c}});
}

QJsonObject put(qint64 op, const QString& id, const QString& name, qint64 checksum,
                const QString& table = "customers") {
  return {{"op_id", QString::number(op)},
          {"op", "PUT"},
          {"object_type", table},
          {"object_id", id},
          {"data", QString::fromUtf8(line({{"name", name}, {"balance", 12.5}}))},
          {"checksum", checksum}};
}
QJsonObject removeOp(qint64 op, const QString& id, qint64 checksum) {
  return {{"op_id", QString::number(op)},
          {"op", "REMOVE"},
          {"object_type", "customers"},
          {"object_id", id},
          {"checksum", checksum}};
}
QJsonObject simpleOp(const char* kind, qint64 op, qint64 checksum) {
  return {{"op_id", QString::number(op)}, {"op", kind}, {"checksum", checksum}};
}
QByteArray data(const QString& bucket, std::vector<QJsonObject> ops) {
  QJsonArray a;
  for (auto& o : ops) a.append(o);
  return line({{"data", QJsonObject{{"bucket", bucket}, {"data", a}, {"has_more", false}}}});
}
QByteArray complete(qint64 lastOp) {
  return line({{"checkpoint_complete", QJsonObject{{"last_op_id", QString::number(lastOp)}}}});
}

struct SyncFixture : ::testing::Test {
  QTemporaryDir dir;
  FakeHttpServer server;
  std::unique_ptr<LocalStore> store;
  std::shared_ptr<FakeConnector> connector = std::make_shared<FakeConnector>();
  std::shared_ptr<StreamingSyncDownloader> downloader;
  QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
  int writeCheckpoint = 0;
  std::vector<QJsonObject> streamBodies;
  int writerLogPages = SyncWriter::kDefaultCatchUpPages;

  void SetUp() override {
    Schema s;
    s.tables.push_back(Table{"customers", {{"name", ColumnType::Text}, {"balance", ColumnType::Real}}, {}, false});
    store = LocalStore::open(dir.filePath("sync.db"), s);
    store->setUploadRetryDelayMs(30);
    StreamingSyncDownloader::Options o;
    o.retryDelayMs = 20;
    o.maxRetryDelayMs = 80;
    o.nowUtc = [this] { return now; };
    o.writerLogPages = writerLogPages;
    downloader = std::make_shared<StreamingSyncDownloader>(o);
    store->setDownloader(downloader);
    connector->endpoint = server.url();
    server.handler = [this](const HttpRequest& r) {
      if (r.path() == "/sync/stream") {
        streamBodies.push_back(QJsonDocument::fromJson(r.body).object());
        return HttpReply{200, "", true};
      }
      if (r.path() == "/write-checkpoint2.json")
        return HttpReply{200, line({{"data", QJsonObject{{"write_checkpoint", QString::number(writeCheckpoint)}}}})};
      return HttpReply{404, "{}"};
    };
  }
  void TearDown() override {
    zanvo::test::await(store->disconnect());
    store->setDownloader(nullptr);
  }
  void connectAndWaitForStream(int streams = 1) {
    zanvo::test::await(store->connect(connector));
    ASSERT_TRUE(waitUntil(
        [&] { return server.openStreams() == 1 && int(streamBodies.size()) >= streams && store->status().connected; }));
  }
  QStringList names() {
    QStringList out;
    for (const Row& r : store->getAll("SELECT id, name FROM customers ORDER BY id"))
      out << r.text("id") + "=" + r.text("name");
    return out;
  }
  void pushAndWait(std::initializer_list<QByteArray> lines, int appliedTarget) {
    for (const auto& l : lines) server.pushLine(l);
    ASSERT_TRUE(waitUntil([&] { return downloader->checkpointsApplied() >= appliedTarget; }));
  }
};

}  // namespace

TEST_F(SyncFixture, CompleteCheckpointAppliesRowsWithoutQueueingThem) {
  connectAndWaitForStream();
  EXPECT_TRUE(store->status().connected);
  const QJsonObject body = streamBodies[0];
  EXPECT_EQ(body.value("client_id").toString(), store->clientId());
  EXPECT_TRUE(body.value("include_checksum").toBool());
  EXPECT_TRUE(body.value("raw_data").toBool());
  EXPECT_TRUE(body.value("buckets").toArray().isEmpty());

  pushAndWait(
      {checkpoint(2, {{"b1", 3, 2}}), data("b1", {put(1, "c1", "Ali", 1), put(2, "c2", "Bilal", 2)}), complete(2)}, 1);
  EXPECT_EQ(names(), (QStringList{"c1=Ali", "c2=Bilal"}));
  EXPECT_EQ(store->getAll("SELECT balance FROM customers WHERE id = 'c1'").front().real("balance"), 12.5);
  EXPECT_EQ(store->pendingUploadCount(), 0);
  EXPECT_EQ(store->status().hasSynced, true);
  EXPECT_EQ(store->status().lastSyncedAt, now);
  EXPECT_FALSE(store->status().downloading);

  // A reconnect resumes each bucket after its last op.
  server.endStreams();
  ASSERT_TRUE(waitUntil([&] { return streamBodies.size() == 2; }));
  const auto buckets = streamBodies[1].value("buckets").toArray();
  ASSERT_EQ(buckets.size(), 1);
  EXPECT_EQ(buckets[0].toObject(), (QJsonObject{{"name", "b1"}, {"after", "2"}}));
}

TEST_F(SyncFixture, ChecksumsAddUpModuloTwoToThe32) {
  connectAndWaitForStream();
  // 3e9 + 2e9 = 5e9 -> 705032704 mod 2^32; the service may also send the int32 form.
  pushAndWait({checkpoint(2, {{"b1", 705032704, 2}}),
               data("b1", {put(1, "c1", "A", 3000000000LL), put(2, "c2", "B", 2000000000LL)}), complete(2)},
              1);
  pushAndWait({diff(3, {{"b1", -1, 3}}), data("b1", {simpleOp("MOVE", 3, 4294967295LL - 705032704LL)}), complete(3)},
              2);
  EXPECT_EQ(downloader->checksumFailures(), 0);
}

TEST_F(SyncFixture, ChecksumMismatchDiscardsTheBucketAndDownloadsItAgain) {
  connectAndWaitForStream();
  pushAndWait({checkpoint(1, {{"b1", 1, 1}}), data("b1", {put(1, "c1", "Ali", 1)}), complete(1)}, 1);
  server.pushLine(diff(2, {{"b1", 99, 2}}));
  server.pushLine(data("b1", {put(2, "c2", "Wrong", 5)}));  // sum 6, checkpoint says 99
  server.pushLine(complete(2));
  ASSERT_TRUE(waitUntil([&] { return streamBodies.size() == 2; }));
  EXPECT_EQ(downloader->checksumFailures(), 1);
  EXPECT_EQ(names(), (QStringList{"c1=Ali"}));  // tables untouched by the bad checkpoint
  EXPECT_EQ(streamBodies[1].value("buckets").toArray()[0].toObject().value("after").toString(), "0");

  pushAndWait(
      {checkpoint(2, {{"b1", 99, 2}}), data("b1", {put(1, "c1", "Ali", 1), put(2, "c2", "Chand", 98)}), complete(2)},
      2);
  EXPECT_EQ(names(), (QStringList{"c1=Ali", "c2=Chand"}));
}

TEST_F(SyncFixture, RemoveDeletesARowNoOtherBucketHolds) {
  connectAndWaitForStream();
  pushAndWait({checkpoint(3, {{"b1", 3, 2}, {"b2", 3, 1}}), data("b1", {put(1, "c1", "A", 1), put(2, "c2", "B", 2)}),
               data("b2", {put(3, "c2", "B", 3)}), complete(3)},
              1);
  pushAndWait({diff(5, {{"b1", 12, 4}}), data("b1", {removeOp(4, "c1", 4), removeOp(5, "c2", 5)}), complete(5)}, 2);
  EXPECT_EQ(names(), (QStringList{"c2=B"}));  // still held by b2
  pushAndWait({diff(6, {}, {"b2"}), complete(6)}, 3);
  EXPECT_TRUE(names().isEmpty());  // its last bucket is gone
}

// A removal stored by one run and applied by the next (the program closed in between): the
// new run still deletes the row, and one that only added rows leaves the others alone.
TEST_F(SyncFixture, RemovalHeldFromAnEarlierRunIsAppliedByTheNext) {
  connectAndWaitForStream();
  pushAndWait({checkpoint(2, {{"b1", 3, 2}}), data("b1", {put(1, "c1", "A", 1), put(2, "c2", "B", 2)}), complete(2)},
              1);
  server.pushLine(diff(3, {{"b1", 7, 3}}));
  server.pushLine(data("b1", {removeOp(3, "c1", 4)}));
  ASSERT_TRUE(waitUntil([&] { return !store->getAll("SELECT row_id FROM ps_updated_rows").empty(); }));
  zanvo::test::await(store->disconnect());
  EXPECT_EQ(names(), (QStringList{"c1=A", "c2=B"}));

  StreamingSyncDownloader::Options o;
  o.nowUtc = [this] { return now; };
  downloader = std::make_shared<StreamingSyncDownloader>(o);
  store->setDownloader(downloader);
  connectAndWaitForStream(2);
  pushAndWait({checkpoint(3, {{"b1", 7, 3}}), complete(3)}, 1);
  EXPECT_EQ(names(), (QStringList{"c2=B"}));

  pushAndWait({diff(4, {{"b1", 17, 4}}), data("b1", {put(4, "c3", "C", 10)}), complete(4)}, 2);
  EXPECT_EQ(names(), (QStringList{"c2=B", "c3=C"}));
}

TEST_F(SyncFixture, ClearForgetsEarlierOperationsOfTheBucket) {
  connectAndWaitForStream();
  pushAndWait({checkpoint(2, {{"b1", 3, 2}}), data("b1", {put(1, "c1", "A", 1), put(2, "c2", "B", 2)}), complete(2)},
              1);
  pushAndWait({diff(4, {{"b1", 17, 2}}), data("b1", {simpleOp("CLEAR", 3, 10), put(4, "c3", "C", 7)}), complete(4)}, 2);
  EXPECT_EQ(names(), (QStringList{"c3=C"}));
}

TEST_F(SyncFixture, CheckpointWaitsForTheUploadQueueAndTheWriteCheckpoint) {
  connectAndWaitForStream();
  pushAndWait({checkpoint(1, {{"b1", 1, 1}}), data("b1", {put(1, "c1", "Server", 1)}), complete(1)}, 1);

  connector->uploadsFail = true;
  store->execute("UPDATE customers SET name = 'Local' WHERE id = 'c1'");
  ASSERT_TRUE(waitUntil([&] { return store->status().uploadError != nullptr; }));
  // An older server state of the row arrives while the change waits.
  server.pushLine(diff(2, {{"b1", 3, 2}}, {}, 1));
  server.pushLine(data("b1", {put(2, "c1", "OlderServer", 2)}));
  server.pushLine(complete(2));
  QTest::qWait(150);
  EXPECT_EQ(names(), (QStringList{"c1=Local"}));
  EXPECT_EQ(downloader->checkpointsApplied(), 1);
  EXPECT_TRUE(downloader->holdingCheckpoint());

  // The upload goes through; the service's write checkpoint for it is 7.
  writeCheckpoint = 7;
  connector->uploadsFail = false;
  ASSERT_TRUE(waitUntil([&] { return server.count("/write-checkpoint2.json") == 1; }));
  QTest::qWait(100);
  EXPECT_EQ(names(), (QStringList{"c1=Local"}));  // checkpoint 2 (write checkpoint 1) predates the upload
  EXPECT_EQ(connector->uploaded, (std::vector<QString>{"customers/c1"}));

  pushAndWait({diff(3, {{"b1", 6, 3}}, {}, 7), data("b1", {put(3, "c1", "Local", 3)}), complete(3)}, 2);
  EXPECT_EQ(names(), (QStringList{"c1=Local"}));
  EXPECT_EQ(server.count("/sync/stream"), 1);  // held, not re-downloaded
  for (const auto& r : server.requests)
    if (r.path() == "/write-checkpoint2.json") {
      EXPECT_EQ(r.query("client_id"), store->clientId());
      EXPECT_TRUE(r.headers.value("authorization").startsWith("Token tok-"));
    }
}

TEST_F(SyncFixture, TooManyClientsShowsA429AndRetries) {
  int streams = 0;
  server.handler = [&](const HttpRequest& r) {
    if (r.path() != "/sync/stream") return HttpReply{404, "{}"};
    return ++streams == 1 ? HttpReply{429, R"({"error":"too many"})"} : HttpReply{200, "", true};
  };
  zanvo::test::await(store->connect(connector));
  ASSERT_TRUE(waitUntil([&] {
    auto e = std::dynamic_pointer_cast<const SyncResponseError>(store->status().downloadError);
    return e && e->status() == 429;
  }));
  EXPECT_FALSE(store->status().connected);
  ASSERT_TRUE(waitUntil([&] { return store->status().connected; }));
  EXPECT_EQ(streams, 2);
  EXPECT_EQ(store->status().downloadError, nullptr);
}

TEST_F(SyncFixture, ExpiredCredentialsFetchNewOnesAndReconnect) {
  int streams = 0;
  server.handler = [&](const HttpRequest& r) {
    if (r.path() != "/sync/stream") return HttpReply{404, "{}"};
    streamBodies.push_back({});
    return ++streams == 1 ? HttpReply{401, R"({"error":"expired"})"} : HttpReply{200, "", true};
  };
  zanvo::test::await(store->connect(connector));
  ASSERT_TRUE(waitUntil([&] { return server.openStreams() == 1; }));
  EXPECT_EQ(connector->invalidations, 1);
  EXPECT_EQ(server.requests[1].headers.value("authorization"), "Token tok-2");

  // A keep-alive that says the token has run out does the same.
  server.pushLine(line({{"token_expires_in", 0}}));
  ASSERT_TRUE(waitUntil([&] { return streams == 3 && server.openStreams() >= 1; }));
  EXPECT_EQ(connector->invalidations, 2);
  EXPECT_EQ(server.requests.back().headers.value("authorization"), "Token tok-3");
}

TEST_F(SyncFixture, LostConnectionShowsNotConnectedAndReconnects) {
  connectAndWaitForStream();
  server.dropStreams();
  ASSERT_TRUE(waitUntil([&] { return !store->status().connected; }));
  ASSERT_TRUE(waitUntil([&] { return streamBodies.size() == 2 && store->status().connected; }));
}

TEST_F(SyncFixture, DownloadProgressCountsOperationsOfTheCheckpoint) {
  connectAndWaitForStream();
  server.pushLine(checkpoint(4, {{"b1", 10, 4}}));
  server.pushLine(data("b1", {put(1, "c1", "A", 1)}));
  ASSERT_TRUE(waitUntil([&] {
    return store->status().downloadProgress.has_value() && store->status().downloadProgress->downloadedOperations == 1;
  }));
  EXPECT_TRUE(store->status().downloading);
  EXPECT_EQ(store->status().downloadProgress->totalOperations, 4);
  pushAndWait({data("b1", {put(2, "c2", "B", 2), put(3, "c3", "C", 3), put(4, "c4", "D", 4)}), complete(4)}, 1);
  EXPECT_FALSE(store->status().downloadProgress.has_value());
  EXPECT_FALSE(store->status().downloading);
}

TEST_F(SyncFixture, UnknownTablesAreIgnoredAndBadLinesReconnect) {
  connectAndWaitForStream();
  pushAndWait({checkpoint(2, {{"b1", 3, 2}}),
               data("b1", {put(1, "x1", "A", 1, "no_such_table\"; DROP TABLE customers; --"), put(2, "c1", "B", 2)}),
               complete(2)},
              1);
  EXPECT_EQ(names(), (QStringList{"c1=B"}));
  server.pushLine("this is not json");
  ASSERT_TRUE(waitUntil([&] { return streamBodies.size() == 2; }));
}

// A downloader dropped while its connector is still fetching credentials must not be touched
// when they arrive; and one dropped in the middle of a stream and a write-checkpoint request
// finishes what it was waiting for (the sanitizer pass reports any frame left behind).
TEST_F(SyncFixture, DroppedDownloaderIgnoresLateCredentials) {
  auto gated = std::make_shared<GatedConnector>();
  gated->endpoint = server.url();
  zanvo::test::await(store->connect(gated));
  ASSERT_TRUE(waitUntil([&] { return gated->credentialCalls == 1; }));
  store->setDownloader(nullptr);
  downloader.reset();
  gated->gate.start(0);
  ASSERT_TRUE(waitUntil([&] { return !gated->gate.isActive(); }));
  QTest::qWait(50);
  EXPECT_EQ(server.openStreams(), 0);
  EXPECT_TRUE(streamBodies.empty());
}

TEST_F(SyncFixture, DroppedDownloaderEndsItsStreamAndRequests) {
  connectAndWaitForStream();
  auto streams = server.handler;
  // The service takes its time over the write checkpoint: the request stays open.
  server.handler = [streams](const HttpRequest& r) {
    if (r.path() == "/write-checkpoint2.json") return HttpReply{200, "", true};
    return streams(r);
  };
  store->execute("INSERT INTO customers (id, name, balance) VALUES ('l1', 'Local', 1)");
  ASSERT_TRUE(waitUntil([&] { return server.count("/write-checkpoint2.json") == 1 && server.openStreams() == 2; }));
  store->setDownloader(nullptr);
  downloader.reset();
  ASSERT_TRUE(waitUntil([&] { return server.openStreams() == 0; }));
  EXPECT_EQ(connector->uploaded, (std::vector<QString>{"customers/l1"}));
}

// The stream carries the sync token: a redirect to another origin is an error, never followed.
TEST_F(SyncFixture, StreamRedirectedToAnotherHostIsRefusedWithoutTheToken) {
  FakeHttpServer elsewhere;
  elsewhere.handler = [](const HttpRequest&) { return HttpReply{200, "", true}; };
  server.handler = [&](const HttpRequest& r) {
    return HttpReply{307, "", false, {{"Location", (elsewhere.url() + QString::fromUtf8(r.target)).toUtf8()}}};
  };
  zanvo::test::await(store->connect(connector));
  ASSERT_TRUE(waitUntil([&] {
    auto e = std::dynamic_pointer_cast<const HttpRequestError>(store->status().downloadError);
    return e && e->message().contains("not followed") && e->message().contains(elsewhere.url());
  })) << (store->status().downloadError ? store->status().downloadError->toString().toStdString() : "no error");
  EXPECT_FALSE(store->status().connected);
  // Retries are refused the same way.
  ASSERT_TRUE(waitUntil([&] { return server.count("/sync/stream") >= 2; }));
  EXPECT_TRUE(elsewhere.requests.empty());
}

// A token the service keeps refusing must not make the till knock several times a second: each
// refused stream waits longer, up to the cap, and a stream that carried something starts over.
TEST_F(SyncFixture, RefusedStreamsWaitLongerEachTimeAndAWorkingStreamStartsOver) {
  StreamingSyncDownloader::Options o;
  o.retryDelayMs = 10;
  o.maxRetryDelayMs = 80;
  o.random = [] { return 1.0; };  // the whole step, no jitter
  std::vector<int> pauses;
  o.onRetryPause = [&pauses](int ms) { pauses.push_back(ms); };
  downloader = std::make_shared<StreamingSyncDownloader>(o);
  store->setDownloader(downloader);
  bool refuse = true;
  server.handler = [&](const HttpRequest& r) {
    if (r.path() != "/sync/stream") return HttpReply{404, "{}"};
    return refuse ? HttpReply{401, R"({"error":"revoked"})"} : HttpReply{200, "", true};
  };
  zanvo::test::await(store->connect(connector));
  ASSERT_TRUE(waitUntil([&] { return pauses.size() >= 6; }));
  EXPECT_EQ(std::vector<int>(pauses.begin(), pauses.begin() + 6), (std::vector<int>{10, 20, 40, 80, 80, 80}));
  EXPECT_GE(connector->invalidations, 6);  // each refusal asks for a new token too

  // A stream that carries a line and then breaks pauses the shortest step again.
  refuse = false;
  ASSERT_TRUE(waitUntil([&] { return server.openStreams() == 1; }));
  // An empty checkpoint, applied: the client has read what the stream carried.
  server.pushLine(checkpoint(1, {}));
  server.pushLine(complete(1));
  ASSERT_TRUE(waitUntil([&] { return downloader->checkpointsApplied() >= 1; }));
  refuse = true;
  const size_t seen = pauses.size();
  server.dropStreams();
  ASSERT_TRUE(waitUntil([&] { return pauses.size() > seen; }));
  EXPECT_EQ(pauses[seen], 10);
}

// A row several buckets hold takes the data of its latest operation, whichever bucket sent it
// and in whatever order the buckets arrived.
TEST_F(SyncFixture, RowInSeveralBucketsTakesItsLatestOperation) {
  struct Case {
    QString row;
    qint64 opB1, opB2;  // the op id each bucket gives the row
  };
  const Case cases[] = {{"c1", 1, 2}, {"c2", 4, 3}, {"c3", 6, 5}};
  std::vector<QJsonObject> b1, b2;
  qint64 sum1 = 0, sum2 = 0, last = 0;
  QStringList expected;
  for (const auto& c : cases) {
    b1.push_back(put(c.opB1, c.row, c.opB1 > c.opB2 ? "Latest" : "Older", c.opB1));
    b2.push_back(put(c.opB2, c.row, c.opB2 > c.opB1 ? "Latest" : "Older", c.opB2));
    sum1 += c.opB1;
    sum2 += c.opB2;
    last = std::max({last, c.opB1, c.opB2});
    expected << c.row + "=Latest";
  }
  connectAndWaitForStream();
  pushAndWait({checkpoint(last, {{"b1", sum1, 3}, {"b2", sum2, 3}}), data("b1", b1), data("b2", b2), complete(last)},
              1);
  EXPECT_EQ(names(), expected);
}

// The apply looks each changed row's operations up once, through the rows named as changed.
TEST_F(SyncFixture, ApplyFindsEachChangedRowsOperationsOnce) {
  const Table* table = store->schema().table("customers");
  ASSERT_NE(table, nullptr);
  StreamingSyncDownloader::ensureTables(*store);
  // The whole table, and a batch of it up to a row; written by one statement, or read for the
  // rows' data.
  for (const bool upToRow : {false, true})
    for (const QString& sql : {StreamingSyncDownloader::applyRowsSql(*table, upToRow),
                               "SELECT row_id, data " + StreamingSyncDownloader::changedRowsSql(upToRow),
                               StreamingSyncDownloader::changedOperationsSql(upToRow)}) {
      const bool grouped = sql.contains("GROUP BY");
      QStringList plan;
      SqlArgs args{QString("customers")};
      if (upToRow) args << QString("c9");
      for (const Row& r : store->getAll("EXPLAIN QUERY PLAN " + sql, args)) plan << r.text("detail");
      SCOPED_TRACE(plan.join(" | ").toStdString());
      EXPECT_EQ(plan.filter("CORRELATED").size(), 0);
      const QStringList reads = plan.filter(QRegularExpression("^(SEARCH|SCAN) "));
      // The changed rows, their operations, and the grouped result where grouped; the operations
      // alone are neither sorted nor grouped.
      ASSERT_EQ(reads.size(), grouped ? 3 : 2);
      if (!grouped) {
        EXPECT_EQ(plan.filter("TEMP B-TREE").size(), 0);
      }
      EXPECT_TRUE(reads[0].startsWith("SEARCH u ")) << reads[0].toStdString();
      if (upToRow) {
        EXPECT_TRUE(reads[0].contains("row_id<?")) << reads[0].toStdString();
      }
      EXPECT_TRUE(reads[1].startsWith("SEARCH o ") && reads[1].contains("row_id=?")) << reads[1].toStdString();
    }
}

// A file whose log was written in the earlier layout (keyed by bucket, a second index by row),
// holding a removal not yet applied: it opens, keeps every operation, and the next download
// applies the removal and later operations as before.
TEST_F(SyncFixture, EarlierLogLayoutIsMovedOverWithItsPendingRemoval) {
  store->execute(
      "CREATE TABLE ps_buckets (name TEXT PRIMARY KEY NOT NULL, last_op INTEGER NOT NULL DEFAULT 0, "
      "checksum INTEGER NOT NULL DEFAULT 0, op_count INTEGER NOT NULL DEFAULT 0)");
  store->execute(
      "CREATE TABLE ps_oplog (bucket TEXT NOT NULL, row_type TEXT NOT NULL, row_id TEXT NOT NULL, "
      "op_id INTEGER NOT NULL, data TEXT, PRIMARY KEY (bucket, row_type, row_id)) WITHOUT ROWID");
  store->execute("CREATE INDEX ps_oplog_by_row ON ps_oplog (row_type, row_id, op_id)");
  store->execute(
      "CREATE TABLE ps_updated_rows (row_type TEXT NOT NULL, row_id TEXT NOT NULL, PRIMARY KEY (row_type, row_id)) "
      "WITHOUT ROWID");
  // c1 and c2 applied; then c1 removed (op 3) in a run that closed before applying it.
  store->execute("INSERT INTO ps_buckets VALUES ('b1', 3, 7, 3)");
  store->execute("INSERT INTO ps_oplog VALUES ('b1', 'customers', 'c2', 2, '{\"name\":\"B\",\"balance\":1}')");
  store->execute("INSERT INTO ps_updated_rows VALUES ('customers', 'c1')");
  store->applyDownloaded([](SqlExecutor& tx) {
    tx.execute("INSERT INTO customers (id, name, balance) VALUES ('c1', 'A', 1), ('c2', 'B', 1)");
  });
  ASSERT_EQ(store->pendingUploadCount(), 0);

  connectAndWaitForStream();
  EXPECT_FALSE(store->getOptional("SELECT 1 FROM sqlite_master WHERE name = 'ps_oplog_by_row'").has_value());
  EXPECT_EQ(streamBodies[0].value("buckets").toArray()[0].toObject(), (QJsonObject{{"name", "b1"}, {"after", "3"}}));
  pushAndWait({checkpoint(3, {{"b1", 7, 3}}), complete(3)}, 1);
  EXPECT_EQ(names(), (QStringList{"c2=B"}));

  pushAndWait({diff(4, {{"b1", 17, 4}}), data("b1", {put(4, "c3", "C", 10)}), complete(4)}, 2);
  EXPECT_EQ(names(), (QStringList{"c2=B", "c3=C"}));
  QStringList log;
  for (const Row& r : store->getAll("SELECT bucket, row_id, op_id FROM ps_oplog ORDER BY op_id"))
    log << r.text("bucket") + "/" + r.text("row_id") + "/" + QString::number(r.integer("op_id"));
  EXPECT_EQ(log, (QStringList{"b1/c2/2", "b1/c3/4"}));
}

namespace {
QStringList* g_qtWarnings = nullptr;
void keepQtWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (g_qtWarnings && type == QtWarningMsg) *g_qtWarnings << text;
}
}  // namespace

// A refused stream was aborted after Qt had already failed it, and Qt said so on the console
// ("QNetworkReplyImplPrivate::error: Internal problem, this method must only be called once").
TEST_F(SyncFixture, ARefusedStreamIsEndedOnceWithoutQtComplaining) {
  StreamingSyncDownloader::Options o;
  o.retryDelayMs = 1;
  o.maxRetryDelayMs = 4;
  downloader = std::make_shared<StreamingSyncDownloader>(o);
  store->setDownloader(downloader);
  int refusals = 0;
  server.handler = [&](const HttpRequest& r) {
    if (r.path() != "/sync/stream") return HttpReply{404, "{}"};
    ++refusals;
    return HttpReply{401, R"({"error":"expired"})"};
  };
  QStringList warnings;
  g_qtWarnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(keepQtWarning);
  zanvo::test::await(store->connect(connector));
  const bool refused = waitUntil([&] { return refusals >= 1500; });
  zanvo::test::await(store->disconnect());
  qInstallMessageHandler(previous);
  g_qtWarnings = nullptr;
  ASSERT_TRUE(refused);
  EXPECT_EQ(warnings.filter("must only be called once").size(), 0) << warnings.join('\n').toStdString();
}

// Downloaded rows are written on a connection of their own: while another writer holds the
// file, the stream is still read and the window's event loop still runs; the rows land once
// the file is free.
TEST_F(SyncFixture, DownloadWaitsForTheFileWithoutHoldingTheUiThread) {
  connectAndWaitForStream();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.filePath("sync.db").toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  server.pushLine(checkpoint(2, {{"b1", 3, 2}}));
  server.pushLine(data("b1", {put(1, "c1", "Ali", 1), put(2, "c2", "Bilal", 2)}));
  server.pushLine(complete(2));
  // On the UI thread the write waited on the lock, so the line was never counted.
  const bool counted = waitUntil(
      [&] {
        const auto& p = store->status().downloadProgress;
        return p && p->downloadedOperations == 2;
      },
      10000);
  const QStringList whileHeld = names();
  const int appliedWhileHeld = downloader->checkpointsApplied();
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(other);
  ASSERT_TRUE(counted);
  EXPECT_TRUE(whileHeld.isEmpty());
  EXPECT_EQ(appliedWhileHeld, 0);
  ASSERT_TRUE(waitUntil([&] { return downloader->checkpointsApplied() == 1; }));
  EXPECT_EQ(names(), (QStringList{"c1=Ali", "c2=Bilal"}));
  EXPECT_EQ(store->pendingUploadCount(), 0);
}

// A large checkpoint is applied in transactions of a bounded size, and the live queries see
// each; a download stopped between two of them (the program closed) leaves whole batches and
// the rest marked, and the next run applies the rest once.
TEST_F(SyncFixture, LargeCheckpointIsAppliedInBatchesAndAStopBetweenThemLosesNothing) {
  StreamingSyncDownloader::Options o;
  o.nowUtc = [this] { return now; };
  o.applyRowsPerTransaction = 2;
  o.firstSyncApplyRowsPerTransaction = 2;
  struct Case {
    bool stopAfterFirstBatch;
    std::vector<qint64> counts;  // what the live query saw
  };
  for (const Case& c : {Case{false, {0, 2, 4, 5}}, Case{true, {0, 2}}}) {
    SCOPED_TRACE(c.stopAfterFirstBatch ? "stopped" : "whole");
    zanvo::test::await(store->disconnectAndClear());
    zanvo::test::drainEvents();  // the clear's own re-runs
    downloader = std::make_shared<StreamingSyncDownloader>(o);
    store->setDownloader(downloader);
    ASSERT_TRUE(waitUntil([&] { return server.openStreams() == 0; }));
    streamBodies.clear();
    std::vector<qint64> counts;
    auto watch = store->watch("SELECT count(*) AS n FROM customers", {}, [&](const Rows& rows) {
      counts.push_back(rows.front().integer("n"));
      if (c.stopAfterFirstBatch && counts.back() == 2) downloader->stop();
    });
    connectAndWaitForStream();
    std::vector<QJsonObject> ops;
    for (int i = 1; i <= 5; ++i) ops.push_back(put(i, "c" + QString::number(i), "N" + QString::number(i), i));
    server.pushLine(checkpoint(5, {{"b1", 15, 5}}));
    server.pushLine(data("b1", ops));
    server.pushLine(complete(5));
    if (!c.stopAfterFirstBatch) {
      ASSERT_TRUE(waitUntil([&] { return downloader->checkpointsApplied() == 1; }));
      zanvo::test::drainEvents();
      EXPECT_EQ(counts, c.counts);
      EXPECT_EQ(store->status().hasSynced, true);
      continue;
    }
    ASSERT_TRUE(waitUntil([&] { return counts.size() >= 2; }));
    QTest::qWait(50);
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(names(), (QStringList{"c1=N1", "c2=N2"}));
    EXPECT_EQ(store->getAll("SELECT row_id FROM ps_updated_rows").size(), 3u);
    EXPECT_EQ(downloader->checkpointsApplied(), 0);
    EXPECT_EQ(store->status().hasSynced, false);

    downloader = std::make_shared<StreamingSyncDownloader>(o);
    store->setDownloader(downloader);
    connectAndWaitForStream(2);
    EXPECT_EQ(streamBodies.back().value("buckets").toArray()[0].toObject().value("after").toString(), "5");
    pushAndWait({checkpoint(5, {{"b1", 15, 5}}), complete(5)}, 1);
    EXPECT_EQ(names(), (QStringList{"c1=N1", "c2=N2", "c3=N3", "c4=N4", "c5=N5"}));
    EXPECT_TRUE(store->getAll("SELECT row_id FROM ps_updated_rows").empty());
    EXPECT_EQ(store->pendingUploadCount(), 0);
    EXPECT_EQ(store->status().hasSynced, true);
  }
}

// A local write made between two batches of an apply wins: the rest of the checkpoint waits,
// as a checkpoint that meets a local write does, for the upload and the service's write
// checkpoint, and then comes in with the uploaded row as the service has it.
TEST_F(SyncFixture, LocalWriteBetweenBatchesHoldsTheRestUntilItsUpload) {
  StreamingSyncDownloader::Options o;
  o.nowUtc = [this] { return now; };
  o.applyRowsPerTransaction = 2;
  o.firstSyncApplyRowsPerTransaction = 2;
  downloader = std::make_shared<StreamingSyncDownloader>(o);
  store->setDownloader(downloader);
  connector->uploadsFail = true;
  bool wrote = false;
  auto watch = store->watch("SELECT count(*) AS n FROM customers", {}, [&](const Rows& rows) {
    if (wrote || rows.front().integer("n") != 2) return;
    wrote = true;
    store->execute("INSERT INTO customers (id, name, balance) VALUES ('c5', 'Local', 1)");
  });
  connectAndWaitForStream();
  std::vector<QJsonObject> ops;
  for (int i = 1; i <= 5; ++i) ops.push_back(put(i, "c" + QString::number(i), "N" + QString::number(i), i));
  server.pushLine(checkpoint(5, {{"b1", 15, 5}}));
  server.pushLine(data("b1", ops));
  server.pushLine(complete(5));
  ASSERT_TRUE(waitUntil([&] { return wrote && downloader->holdingCheckpoint(); }, 30000));
  QTest::qWait(100);
  EXPECT_EQ(names(), (QStringList{"c1=N1", "c2=N2", "c5=Local"}));
  EXPECT_EQ(downloader->checkpointsApplied(), 0);

  writeCheckpoint = 7;
  connector->uploadsFail = false;
  pushAndWait({diff(6, {{"b1", 21, 6}}, {}, 7), data("b1", {put(6, "c5", "Local", 6)}), complete(6)}, 1);
  EXPECT_EQ(names(), (QStringList{"c1=N1", "c2=N2", "c3=N3", "c4=N4", "c5=Local"}));
  EXPECT_EQ(connector->uploaded, (std::vector<QString>{"customers/c5"}));
  EXPECT_EQ(store->pendingUploadCount(), 0);
}

// The download's commits leave copying the write-ahead log into the file to a thread of the
// writer's own. That copying must keep up: the log file does not grow by everything a large
// download wrote (it starts again from its beginning only once all of it was copied).
// The writer's catch-up mark at 16 MB, so a download of about 100 MB shows the log starting over.
struct SyncFixtureWithSmallLogMark : SyncFixture {
  void SetUp() override {
    writerLogPages = 4000;
    SyncFixture::SetUp();
  }
};

TEST_F(SyncFixtureWithSmallLogMark, ALargeDownloadsLogIsCopiedIntoTheFileAsItGoes) {
  connectAndWaitForStream();
  const QString fat(2000, QChar('x'));  // about a page per row
  constexpr int kRows = 12000, kPerLine = 500;
  server.pushLine(checkpoint(kRows, {{"b1", qint64(kRows) * (kRows + 1) / 2, kRows}}));
  for (int first = 1; first <= kRows; first += kPerLine) {
    std::vector<QJsonObject> ops;
    for (int i = first; i < first + kPerLine; ++i)
      ops.push_back(put(i, "c" + QString::number(i), fat + QString::number(i), i));
    server.pushLine(data("b1", ops));
  }
  server.pushLine(complete(kRows));
  ASSERT_TRUE(waitUntil([&] { return downloader->checkpointsApplied() == 1; }, 120000));
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM customers").integer("n"), kRows);
  zanvo::test::await(store->disconnect());  // the writer and its copying thread end here

  // The rows and their operations are about 2 x 12,000 pages (close to 100 MB in the log); the
  // log file holds what was written between two restarts: the writer's catch-up mark (16 MB)
  // and the transactions after it, more when a reader kept one restart from happening - on a
  // busy machine, a matter of timing. Well under half of everything written, whatever the speed.
  const qint64 walBytes = QFileInfo(dir.filePath("sync.db-wal")).size();
  EXPECT_LT(walBytes, 40 * 1024 * 1024) << "log file of " << walBytes << " bytes";
}

// A local write made and uploaded after a checkpoint was judged free of local writes but before
// its first batch is written is newer than the checkpoint: the apply holds, as between two
// batches. Another connection holds the file's write lock across the decision, so the writer's
// first batch waits for it; in that lock the row is changed and its queue entry made and taken
// away again, as an upload does.
TEST_F(SyncFixture, LocalWriteUploadedBeforeTheFirstBatchHoldsTheCheckpoint) {
  connectAndWaitForStream();
  pushAndWait({checkpoint(1, {{"b1", 1, 1}}), data("b1", {put(1, "c1", "Server", 1)}), complete(1)}, 1);
  server.pushLine(diff(2, {{"b1", 3, 2}}, {}, 0));
  server.pushLine(data("b1", {put(2, "c1", "OlderServer", 2)}));
  ASSERT_TRUE(waitUntil([&] {
    const auto& p = store->status().downloadProgress;
    return p && p->downloadedOperations == 1;
  }));
  // Stored: kept aside on arrival (a line of PUTs) or marked changed.
  ASSERT_TRUE(waitUntil([&] {
    return store->getOptional("SELECT 1 FROM ps_oplog_incoming UNION ALL SELECT 1 FROM ps_updated_rows LIMIT 1")
        .has_value();
  }));

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.filePath("sync.db").toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  sqlite3_busy_timeout(other, 30000);  // the store may be writing its own bookkeeping
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  server.pushLine(complete(2));
  // The checkpoint is judged (its progress is cleared right before the decision).
  ASSERT_TRUE(waitUntil([&] { return !store->status().downloadProgress.has_value(); }));
  QTest::qWait(20);
  const char* localWriteUploaded =
      "UPDATE customers SET name = 'Local' WHERE id = 'c1';"
      "INSERT INTO ps_crud (tx_id, data) VALUES (99, '{\"op\":\"PATCH\",\"type\":\"customers\",\"id\":\"c1\"}');"
      "DELETE FROM ps_crud;"
      "COMMIT";
  ASSERT_EQ(sqlite3_exec(other, localWriteUploaded, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close_v2(other);

  writeCheckpoint = 7;
  ASSERT_TRUE(waitUntil([&] { return downloader->holdingCheckpoint(); }));
  QTest::qWait(100);
  EXPECT_EQ(names(), (QStringList{"c1=Local"}));
  EXPECT_EQ(downloader->checkpointsApplied(), 1);

  // The service's state with the upload in it comes in.
  pushAndWait({diff(3, {{"b1", 6, 3}}, {}, 7), data("b1", {put(3, "c1", "Local", 3)}), complete(3)}, 2);
  EXPECT_EQ(names(), (QStringList{"c1=Local"}));
}

// Lines of PUTs are kept aside as they arrive and go into the log at the apply, in parts for a
// large download: the later operation of a row still wins, and a REMOVE
// or a CLEAR arriving after them works on them as on operations already in the log.
TEST_F(SyncFixture, OperationsKeptAsideOnArrivalGoIntoTheLogInOrder) {
  connectAndWaitForStream();
  auto text = [&](const QString& id) {
    const auto r = store->getOptional("SELECT name FROM customers WHERE id = ?", {id});
    return r ? r->text("name").left(12) : QStringLiteral("(none)");
  };
  // A download of about 10 MB, so it goes into the log in several parts; row c7 comes twice.
  const QString fat(2000, QChar('x'));
  constexpr int kRows = 5000, kPerLine = 500;
  quint32 sum = 0;
  std::vector<QByteArray> lines;
  for (int first = 1; first <= kRows; first += kPerLine) {
    std::vector<QJsonObject> ops;
    for (int i = first; i < first + kPerLine; ++i) {
      ops.push_back(put(i, "c" + QString::number(i), "Early" + fat, i));
      sum = StreamingSyncDownloader::addChecksum(sum, i);
    }
    lines.push_back(data("b1", ops));
  }
  lines.push_back(data("b1", {put(kRows + 1, "c7", "Later", 1)}));
  sum = StreamingSyncDownloader::addChecksum(sum, 1);
  server.pushLine(checkpoint(kRows + 1, {{"b1", qint64(sum), kRows + 1}}));
  for (const auto& l : lines) server.pushLine(l);
  pushAndWait({complete(kRows + 1)}, 1);
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM customers").integer("n"), kRows);
  EXPECT_EQ(text("c7"), "Later");
  EXPECT_EQ(text("c4999").left(5), "Early");
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM ps_oplog").integer("n"), kRows);
  EXPECT_FALSE(store->getOptional("SELECT 1 FROM ps_oplog_incoming").has_value());
  EXPECT_FALSE(store->getOptional("SELECT 1 FROM ps_updated_rows").has_value());

  // Kept aside, then a REMOVE of one of them and a CLEAR of another bucket holding one.
  const qint64 o = kRows + 1;
  std::vector<QByteArray> more;
  more.push_back(data("b1", {put(o + 1, "n1", "New1", 1), put(o + 2, "n2", "New2", 1)}));
  more.push_back(data("b2", {put(o + 3, "n3", "New3", 1)}));
  more.push_back(data("b1", {removeOp(o + 4, "n2", 1), put(o + 5, "n1", "New1b", 1)}));
  more.push_back(data("b2", {simpleOp("CLEAR", o + 6, 5), put(o + 7, "n4", "New4", 1)}));
  const quint32 b1 = StreamingSyncDownloader::addChecksum(sum, 4);
  const quint32 b2 = StreamingSyncDownloader::addChecksum(5, 1);
  server.pushLine(diff(o + 7, {{"b1", qint64(b1), kRows + 5}, {"b2", qint64(b2), 2}}));
  for (const auto& l : more) server.pushLine(l);
  pushAndWait({complete(o + 7)}, 2);
  EXPECT_EQ(text("n1"), "New1b");
  EXPECT_EQ(text("n2"), "(none)");
  EXPECT_EQ(text("n3"), "(none)");
  EXPECT_EQ(text("n4"), "New4");
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM customers").integer("n"), kRows + 2);
  EXPECT_FALSE(store->getOptional("SELECT 1 FROM ps_oplog_incoming").has_value());
}
