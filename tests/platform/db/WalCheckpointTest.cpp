// The store's write-ahead log under many commits, now that its checkpoints run on a thread of
// their own: a reader that holds an old snapshot lets the log grow only while it reads, and once
// it ends the log is copied into the file and starts again, so it stops growing; nothing written
// is lost on reopening. The sync's truncating checkpoint empties the log.
#include "platform/db/LocalStore.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>

using namespace zanvo;

namespace {

constexpr qint64 kPage = 4096;
// About one page of text per commit, so a run of commits takes the log well past its mark.
const QString kBody = QString(3000, QLatin1Char('x'));

Schema notesSchema() {
  Schema s;
  s.tables.push_back(Table{"notes", {{"body", ColumnType::Text}}, {}, false});
  return s;
}

struct WalCheckpointTest : ::testing::Test {
  QTemporaryDir dir;
  QString path;
  int written = 0;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("wal.db");
  }
  qint64 logBytes() const { return QFileInfo(path + "-wal").size(); }

  void commitNotes(LocalStore& store, int count) {
    for (int i = 0; i < count; ++i) {
      store.writeTransaction([&](SqlExecutor& tx) {
        tx.execute("INSERT INTO notes (id, body) VALUES (?, ?)", {QString::number(++written), kBody});
      });
      // Each commit's checkpoint has run before the next commit, so the bounds below do not
      // depend on how fast the checkpointing thread is.
      store.settleCheckpoints();
    }
  }
};

// A second connection holding a read transaction open, as the report worker's year of reads does.
struct Reader {
  sqlite3* db = nullptr;
  explicit Reader(const QString& path) {
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "BEGIN; SELECT count(*) FROM notes;", nullptr, nullptr, nullptr);
  }
  void end() {
    if (!db) return;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    db = nullptr;
  }
  ~Reader() { end(); }
};

struct LogCase {
  const char* name;
  bool reader;  // a reader holds its snapshot through the first run of commits
};

struct WalBoundTest : WalCheckpointTest, ::testing::WithParamInterface<LogCase> {};

TEST_P(WalBoundTest, LogStopsGrowingOnceNoReaderHoldsItAndKeepsEveryRow) {
  {
    auto store = LocalStore::open(path, notesSchema());
    Reader reader(path);
    if (!GetParam().reader) reader.end();
    commitNotes(*store, 1500);
    if (GetParam().reader) {
      // The held snapshot keeps the log from starting again: it grows past the mark.
      EXPECT_GT(logBytes(), 1400 * kPage);
      reader.end();
    } else {
      EXPECT_LT(logBytes(), 1100 * kPage);
    }
    commitNotes(*store, 50);  // the log is copied and starts again
    const qint64 reached = logBytes();
    commitNotes(*store, 3000);
    // Without checkpoints these 3,000 commits alone would add 3,000 pages.
    EXPECT_LE(logBytes(), std::max(reached, 1100 * kPage));
  }
  auto reopened = LocalStore::open(path, notesSchema());
  const Row r = reopened->get("SELECT count(*) AS n, sum(length(body)) AS bytes FROM notes");
  EXPECT_EQ(r.integer("n"), written);
  EXPECT_EQ(r.integer("bytes"), qint64(written) * kBody.size());
  EXPECT_EQ(reopened->get("SELECT count(*) AS n FROM ps_crud").integer("n"), written);
}

INSTANTIATE_TEST_SUITE_P(Readers, WalBoundTest,
                         ::testing::Values(LogCase{"NoReader", false}, LogCase{"LongReader", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalCheckpointTest, TruncatingCheckpointEmptiesTheLogAndKeepsTheRows) {
  auto store = LocalStore::open(path, notesSchema());
  commitNotes(*store, 1200);  // past the mark, so the background checkpointer has run too
  ASSERT_GT(logBytes(), 0);
  EXPECT_TRUE(store->checkpointTruncate());
  EXPECT_EQ(logBytes(), 0);
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM notes").integer("n"), 1200);
  // The main file alone holds every row now.
  sqlite3* bare = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(bare, "SELECT count(*) FROM notes", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 1200);
  sqlite3_finalize(st);
  sqlite3_close_v2(bare);
}

}  // namespace
