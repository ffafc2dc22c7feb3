// SQLite's settings on the store's connections, read back from SQLite itself: the read worker's
// and the download writer's connections map the file and have larger page caches, every connection has secure_delete
// off (the system library turns it on), and the process keeps no memory statistics.
#include "platform/db/ReadWorker.h"
#include "platform/db/SqliteSettings.h"
#include "platform/sync/SyncWriter.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <sqlite3.h>

using namespace zanvo;

namespace {

struct SqliteSettingsTest : ::testing::Test {
  QTemporaryDir dir;
  QString path;
  std::unique_ptr<LocalStore> store;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("settings.db");
    Schema s;
    s.tables.push_back(Table{"customers", {{"name", ColumnType::Text}}, {}, false});
    store = LocalStore::open(path, s);
    store->execute("INSERT INTO customers (id, name) VALUES ('c1', 'Asad')");
  }
};

TEST_F(SqliteSettingsTest, WriterAndReadWorkerConnectionsReadBackTheirSettings) {
  struct Expected {
    const char* pragma;
    qint64 writer;
    qint64 reader;
    qint64 syncWriter;
  };
  const Expected table[] = {
      {"secure_delete", 0, 0, 0},
      {"mmap_size", 0, sqlitesettings::kReaderMmapBytes, sqlitesettings::kReaderMmapBytes},
      {"cache_size", -2000, -qint64(sqlitesettings::kReaderCacheKib), -qint64(sqlitesettings::kSyncWriterCacheKib)},
      // 0: left to SQLite.
      {"temp.cache_size", 0, 0, -qint64(sqlitesettings::kSyncWriterCacheKib)},
  };
  ReadWorker worker(path);
  std::map<std::string, qint64> onReader;
  std::exception_ptr failure;
  bool done = false;
  worker.submit(
      [&](SqlExecutor& db) {
        for (const Expected& e : table) onReader[e.pragma] = db.get(QStringLiteral("PRAGMA ") + e.pragma).integerAt(0);
      },
      [&](std::exception_ptr e) {
        failure = e;
        done = true;
      });
  ASSERT_TRUE(test::waitUntil([&] { return done; }, 120'000));
  ASSERT_FALSE(failure);
  SyncWriter syncWriter(*store);
  ASSERT_TRUE(syncWriter.threaded());
  std::map<std::string, qint64> onSyncWriter;
  done = false;
  syncWriter.submit(
      [&](SqlExecutor& db) {
        for (const Expected& e : table)
          onSyncWriter[e.pragma] = db.get(QStringLiteral("PRAGMA ") + e.pragma).integerAt(0);
      },
      [&](std::exception_ptr e) {
        failure = e;
        done = true;
      });
  ASSERT_TRUE(test::waitUntil([&] { return done; }, 120'000));
  ASSERT_FALSE(failure);
  for (const Expected& e : table) {
    EXPECT_EQ(store->get(QStringLiteral("PRAGMA ") + e.pragma).integerAt(0), e.writer) << "writer, " << e.pragma;
    EXPECT_EQ(onReader[e.pragma], e.reader) << "read worker, " << e.pragma;
    EXPECT_EQ(onSyncWriter[e.pragma], e.syncWriter) << "download writer, " << e.pragma;
  }
}

TEST_F(SqliteSettingsTest, SqliteKeepsNoMemoryStatistics) {
  EXPECT_TRUE(sqlitesettings::configureProcess());
  // Work that allocates: a statement prepared, rows written and read.
  store->writeTransaction([](SqlExecutor& tx) {
    for (int i = 0; i < 200; ++i)
      tx.execute("INSERT INTO customers (id, name) VALUES (?, ?)",
                 {QStringLiteral("x%1").arg(i), QStringLiteral("Customer %1").arg(i)});
  });
  EXPECT_EQ(store->getAll("SELECT * FROM customers").size(), 201);
  // Counted memory would show here; with the statistics off SQLite counts nothing.
  EXPECT_EQ(sqlite3_memory_used(), 0);
  EXPECT_EQ(sqlite3_memory_highwater(0), 0);
}

}  // namespace
