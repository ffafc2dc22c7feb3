// A disk that fills up during a download: the failed write shows, nothing half-written is
// applied, the failed streams are ended, and once there is room again the download goes on by
// itself and finishes with exactly the service's rows.
#include "platform/db/LocalStore.h"
#include "platform/errors/Errors.h"
#include "platform/sync/StreamingSyncDownloader.h"
#include "support/Await.h"
#include "support/DiskFullVfs.h"
#include "support/FakeHttpServer.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace zanvo;
using zanvo::test::DiskFull;
using zanvo::test::FakeHttpServer;
using zanvo::test::HttpReply;
using zanvo::test::HttpRequest;
using zanvo::test::waitUntil;

namespace {

struct Connector : SyncConnector {
  QString endpoint;
  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override { co_return SyncCredentials{endpoint, "tok"}; }
  QCoro::Task<void> uploadData(LocalStore&) override { co_return; }
  void invalidateCredentials() override {}
};

QByteArray jsonLine(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

// One bucket of `kRows` customers; operation i puts customer "c<i>" with checksum i. A stream
// sends the checkpoint, the operations after where the client stands, 50 to a line, and the
// checkpoint's end.
constexpr int kRows = 400, kPerLine = 50;

QByteArray shopLines(qint64 after, qint64 upTo = kRows, bool withEnd = true) {
  QByteArray out;
  if (after == 0 || !withEnd) {
    const QJsonArray buckets{QJsonObject{{"bucket", "b1"}, {"checksum", qint64(kRows) * (kRows + 1) / 2}, {"count", kRows}}};
    if (after == 0) out += jsonLine({{"checkpoint", QJsonObject{{"last_op_id", QString::number(kRows)}, {"buckets", buckets}}}});
  }
  for (qint64 first = after + 1; first <= upTo; first += kPerLine) {
    QJsonArray ops;
    for (qint64 i = first; i < first + kPerLine && i <= upTo; ++i)
      ops.append(QJsonObject{{"op_id", QString::number(i)}, {"op", "PUT"}, {"object_type", "customers"},
                             {"object_id", QString("c%1").arg(i, 4, 10, QChar('0'))},
                             {"data", QString::fromUtf8(jsonLine({{"name", QString("N%1").arg(i)}}).trimmed())},
                             {"checksum", i}});
    out += jsonLine({{"data", QJsonObject{{"bucket", "b1"}, {"data", ops}}}});
  }
  if (withEnd) out += jsonLine({{"checkpoint_complete", QJsonObject{{"last_op_id", QString::number(kRows)}}}});
  return out;
}

bool isDiskFull(const AppError& e) {
  auto* sql = dynamic_cast<const SqliteError*>(&e);
  return sql && (sql->resultCode() & 0xff) == SQLITE_FULL;
}

}  // namespace

TEST(DownloadDiskFull, DownloadResumesByItselfOnceThereIsRoomAndLeavesNoStreamOpen) {
  DiskFull::install();  // before any connection opens
  QTemporaryDir dir;
  FakeHttpServer server;
  Schema schema;
  schema.tables.push_back(Table{"customers", {{"name", ColumnType::Text}}, {}, false});
  auto store = LocalStore::open(dir.filePath("sync.db"), schema);
  StreamingSyncDownloader::Options o;
  o.retryDelayMs = 20;
  o.maxRetryDelayMs = 200;
  auto downloader = std::make_shared<StreamingSyncDownloader>(o);
  store->setDownloader(downloader);
  auto connector = std::make_shared<Connector>();
  connector->endpoint = server.url();

  // The first stream brings the checkpoint and its first 100 operations, then waits; every later
  // one brings what the client still lacks, as the service does.
  std::vector<qint64> afters;
  server.handler = [&](const HttpRequest& r) {
    if (r.path() != "/sync/stream") return HttpReply{404, "{}"};
    qint64 after = 0;
    for (const auto& b : QJsonDocument::fromJson(r.body).object().value("buckets").toArray())
      if (b.toObject().value("name").toString() == "b1") after = b.toObject().value("after").toString().toLongLong();
    afters.push_back(after);
    return HttpReply{200, afters.size() == 1 ? shopLines(0, 100, false) : shopLines(after), true};
  };
  const auto stored = [&] {
    const auto r = store->getOptional("SELECT op_count FROM ps_buckets WHERE name = 'b1'");
    return r ? r->integer("op_count") : 0;
  };
  zanvo::test::await(store->connect(connector));
  ASSERT_TRUE(waitUntil([&] { return stored() == 100; }));

  auto full = std::make_unique<DiskFull>();
  server.pushLine(shopLines(100, kRows, true).trimmed());
  // The write fails: the error shows, as a full disk, and nothing of the checkpoint is applied.
  ASSERT_TRUE(waitUntil([&] { return store->status().downloadError != nullptr; }));
  const auto error = store->status().downloadError;
  EXPECT_TRUE(isDiskFull(*error)) << error->toString().toStdString();
  // It goes on trying while the disk stays full, more often than Qt has connections to a host:
  // each failed stream must end its own.
  ASSERT_TRUE(waitUntil([&] { return afters.size() >= 9; }, 60000)) << afters.size() << " streams";
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM customers").integer("n"), 0);
  EXPECT_EQ(stored(), 100);
  EXPECT_EQ(downloader->checkpointsApplied(), 0);
  EXPECT_TRUE(isDiskFull(*store->status().downloadError));

  full.reset();  // room again
  ASSERT_TRUE(waitUntil([&] { return downloader->checkpointsApplied() == 1; }, 60000));
  EXPECT_EQ(afters.back(), 100);  // it went on from where it stood
  const Rows rows = store->getAll("SELECT id, name FROM customers ORDER BY id");
  ASSERT_EQ(rows.size(), size_t(kRows));
  for (int i = 1; i <= kRows; ++i) {
    EXPECT_EQ(rows[size_t(i - 1)].text("id"), QString("c%1").arg(i, 4, 10, QChar('0')));
    EXPECT_EQ(rows[size_t(i - 1)].text("name"), QString("N%1").arg(i));
  }
  EXPECT_EQ(store->status().downloadError, nullptr);
  EXPECT_EQ(store->pendingUploadCount(), 0);
  // Every failed stream was ended: one open, the working one.
  ASSERT_TRUE(waitUntil([&] { return server.openStreams() == 1; }));
  QTest::qWait(100);
  EXPECT_EQ(server.openStreams(), 1);

  zanvo::test::await(store->disconnect());
  store->setDownloader(nullptr);
}
