/*
 * Exercises LocalStore on real SQLite files in temporary folders. A local write to a synced table
 * also adds an entry to ps_crud in the same transaction; entries are read in batches, handed to a
 * connector and removed once the batch is completed. Commits also re-run the watches that read the
 * changed tables, but on a later turn of the event loop, so tests call drainEvents() before
 * counting results. The rest covers opening, clearing, damaged or read-only files, and releasing a
 * file that is still held.
 */
#include "data/shared/AppSchema.h"
#include "platform/db/LocalStore.h"
#include "support/DamagedDatabase.h"
#include "support/TestUtil.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace zanvo;

namespace {

class LocalStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  }
  // Returns the queued changes in the order they were written. Each entry's JSON gets its
  // transaction id added as "_tx", so a test can check the change and its grouping together.
  std::vector<QJsonObject> queue() {
    std::vector<QJsonObject> out;
    for (const Row& r : store->getAll("SELECT tx_id, data FROM ps_crud ORDER BY id")) {
      QJsonObject o = QJsonDocument::fromJson(r.text("data").toUtf8()).object();
      o.insert("_tx", r.integer("tx_id"));
      out.push_back(o);
    }
    return out;
  }
  // Declared before the store so that it is destroyed after it: the database is closed before its
  // folder is removed.
  QTemporaryDir dir;
  std::unique_ptr<LocalStore> store;
};

TEST_F(LocalStoreTest, SchemaHasThirtyTablesIdFirstAndTwentySixIndexes) {
  const auto& schema = appSchema();
  ASSERT_EQ(schema.tables.size(), 30u);
  int indexes = 0;
  for (const auto& t : schema.tables) {
    // The columns are read back from SQLite in their declared order, so the comparison covers
    // position as well as name and type.
    const Rows cols = store->getAll("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {t.name});
    // The schema lists its columns without id, so the table has one more. This is an ASSERT
    // because the loop below indexes up to cols[size] and would run past a shorter list.
    ASSERT_EQ(int(cols.size()), int(t.columns.size()) + 1) << t.name.toStdString();
    EXPECT_EQ(cols[0].text("name"), "id");
    for (size_t i = 0; i < t.columns.size(); ++i) {
      EXPECT_EQ(cols[i + 1].text("name"), t.columns[i].name);
      EXPECT_EQ(cols[i + 1].text("type"), columnTypeSql(t.columns[i].type));
    }
    for (const auto& ix : t.indexes) {
      EXPECT_TRUE(store->getOptional("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?", {ix.name})) << ix.name.toStdString();
      ++indexes;
    }
  }
  EXPECT_EQ(indexes, 26);
  // These indexes are declared outside the tables and aren't part of the 26; the lookup also
  // checks that each sits on the right table.
  for (const auto& [table, ix] : schema.localIndexes)
    EXPECT_TRUE(store->getOptional("SELECT 1 FROM sqlite_master WHERE type='index' AND name=? AND tbl_name=?", {ix.name, table}));
  EXPECT_EQ(store->get("PRAGMA journal_mode").text("journal_mode"), "wal");
}

TEST_F(LocalStoreTest, InsertUpdateDeleteQueuePutPatchDelete) {
  // Four statements follow but three entries are expected, as the third changes nothing.
  store->execute("INSERT INTO customers(id, shop_id, name, phone, credit_limit) VALUES ('c1', 's1', 'Ali', '0300', 500.5)");
  // The phone is assigned its old value here, so it must be missing from the patch: what counts is
  // the difference in values, not the columns named in the statement.
  store->execute("UPDATE customers SET name = 'Ali Raza', phone = '0300' WHERE id = 'c1'");
  store->execute("UPDATE customers SET name = 'Ali Raza' WHERE id = 'c1'");  // no change: nothing queued
  store->execute("DELETE FROM customers WHERE id = 'c1'");
  auto q = queue();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0]["op"].toString(), "PUT");
  EXPECT_EQ(q[0]["type"].toString(), "customers");
  EXPECT_EQ(q[0]["id"].toString(), "c1");
  EXPECT_EQ(q[0]["data"].toObject()["name"].toString(), "Ali");
  EXPECT_DOUBLE_EQ(q[0]["data"].toObject()["credit_limit"].toDouble(), 500.5);
  EXPECT_TRUE(q[0]["data"].toObject().contains("address"));  // a PUT carries the whole row
  EXPECT_EQ(q[1]["op"].toString(), "PATCH");
  EXPECT_EQ(q[1]["data"].toObject().keys(), QStringList{"name"});  // only the changed column
  EXPECT_EQ(q[2]["op"].toString(), "DELETE");
  // A DELETE needs no more than the table and id, so it has no data at all.
  EXPECT_FALSE(q[2].contains("data"));
  // Outside writeTransaction() each execute() is a transaction of its own and gets its own id.
  EXPECT_NE(q[0]["_tx"].toInteger(), q[1]["_tx"].toInteger());
}

TEST_F(LocalStoreTest, PatchCanSetAColumnToNull) {
  store->execute("INSERT INTO customers(id, shop_id, name, phone) VALUES ('c1', 's1', 'Ali', '0300')");
  store->execute("UPDATE customers SET phone = NULL WHERE id = 'c1'");
  auto q = queue();
  ASSERT_EQ(q.size(), 2u);
  // A cleared column has to appear as an explicit null. Left out, it would look the same as a
  // column that didn't change.
  EXPECT_TRUE(q[1]["data"].toObject().contains("phone"));
  EXPECT_TRUE(q[1]["data"].toObject()["phone"].isNull());
}

TEST_F(LocalStoreTest, LocalOnlyTablesAreNeverQueued) {
  // Insert, update and delete are each tried, since each kind of change could be queued
  // separately.
  for (const char* table : {"archived_sales", "archived_sale_items", "archive_coverage"}) {
    store->execute(QString("INSERT INTO %1(id, shop_id) VALUES ('x', 's1')").arg(table));
    store->execute(QString("UPDATE %1 SET shop_id = 's2'").arg(table));
    store->execute(QString("DELETE FROM %1").arg(table));
  }
  EXPECT_EQ(store->pendingUploadCount(), 0);
}

TEST_F(LocalStoreTest, ThreeWritesInOneTransactionShareATxId) {
  store->writeTransaction([](SqlExecutor& tx) {
    tx.execute("INSERT INTO sales(id, shop_id, receipt_number) VALUES ('s1', 'shop', 1)");
    tx.execute("INSERT INTO sale_items(id, shop_id, sale_id) VALUES ('i1', 'shop', 's1')");
    tx.execute("INSERT INTO sale_items(id, shop_id, sale_id) VALUES ('i2', 'shop', 's1')");
  });
  // A separate write after the group, to show that the shared id ends with the transaction.
  store->execute("INSERT INTO customers(id, shop_id) VALUES ('c1', 'shop')");
  auto q = queue();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0]["_tx"], q[1]["_tx"]);
  EXPECT_EQ(q[1]["_tx"], q[2]["_tx"]);
  EXPECT_NE(q[2]["_tx"], q[3]["_tx"]);
}

TEST_F(LocalStoreTest, RolledBackTransactionLeavesNothing) {
  // The first insert succeeds, and the failure of the second must undo it. The error leaves the
  // callback, rolls the transaction back and still reaches the caller.
  EXPECT_THROW(store->writeTransaction([](SqlExecutor& tx) {
    tx.execute("INSERT INTO sales(id, shop_id) VALUES ('s1', 'shop')");
    tx.execute("INSERT INTO no_such_table VALUES (1)");
  }), SqliteError);
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM sales").integer("n"), 0);
  // The queue entry is written inside the same transaction, so it goes with the row; otherwise a
  // sale that doesn't exist would be uploaded.
  EXPECT_EQ(store->pendingUploadCount(), 0);
  // The store stays usable afterwards.
  store->execute("INSERT INTO sales(id, shop_id) VALUES ('s2', 'shop')");
  EXPECT_EQ(store->pendingUploadCount(), 1);
}

TEST_F(LocalStoreTest, FailingStatementNamesWhatFailed) {
  try {
    store->getAll("SELECT nope FROM products");
    FAIL() << "expected an error";
  } catch (const SqliteError& e) {
    EXPECT_TRUE(e.message().contains("no such column: nope")) << e.message().toStdString();
    // The message carries the statement besides SQLite's own text, so a logged error can be traced
    // to its query.
    EXPECT_TRUE(e.message().contains("SELECT nope FROM products"));
  }
  // One placeholder and no values. SQLite itself would read an unbound parameter as NULL, so the
  // store has to refuse the mismatch.
  EXPECT_THROW(store->execute("INSERT INTO sales(id) VALUES (?)", {}), SqliteError);
}

TEST_F(LocalStoreTest, NestedTransactionRollsBackOnlyItsPart) {
  store->writeTransaction([&](SqlExecutor& tx) {
    tx.execute("INSERT INTO vendors(id, shop_id, name) VALUES ('v1', 's', 'A')");
    try {
      // The inner transaction is started from the store while the outer one is open. Its error is
      // caught inside the outer callback, which then returns normally and commits.
      store->writeTransaction([](SqlExecutor& inner) {
        inner.execute("INSERT INTO vendors(id, shop_id, name) VALUES ('v2', 's', 'B')");
        throw InvalidStateError("stop");
      });
    } catch (const InvalidStateError&) {
    }
  });
  EXPECT_EQ(store->get("SELECT group_concat(id) AS ids FROM vendors").text("ids"), "v1");
  // The inner insert's queue entry is undone along with its row, leaving the one for v1.
  EXPECT_EQ(store->pendingUploadCount(), 1);
}

TEST_F(LocalStoreTest, WatchEmitsAtOnceAndAfterCommitsToTablesItReads) {
  std::vector<qint64> seen;
  auto w = store->watch("SELECT count(*) AS n FROM products p JOIN categories c ON c.id = p.category_id", {},
                        [&](const Rows& rows) { seen.push_back(rows.front().integer("n")); });
  // The tables are worked out from the statement itself, joined ones included, with no list given
  // by the caller.
  EXPECT_EQ(w->tables(), (QSet<QString>{"products", "categories"}));
  // The first result arrives inside watch(), before any events are drained.
  ASSERT_EQ(seen.size(), 1u);
  store->execute("INSERT INTO categories(id, shop_id, name) VALUES ('c1', 's', 'Dairy')");
  test::drainEvents();
  // The join still counts 0 after this insert, yet a result is delivered: a commit to a table it
  // reads is enough, and equal results aren't held back.
  EXPECT_EQ(seen.size(), 2u);
  store->execute("INSERT INTO customers(id, shop_id) VALUES ('x', 's')");  // not read: no re-run
  test::drainEvents();
  EXPECT_EQ(seen.size(), 2u);
  // Several commits in one turn give one re-run with the final result.
  store->execute("INSERT INTO products(id, shop_id, category_id) VALUES ('p1', 's', 'c1')");
  store->execute("INSERT INTO products(id, shop_id, category_id) VALUES ('p2', 's', 'c1')");
  test::drainEvents();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back(), 2);
  // A rolled-back transaction tells nobody.
  try {
    store->writeTransaction([](SqlExecutor& tx) {
      tx.execute("INSERT INTO products(id, shop_id, category_id) VALUES ('p3', 's', 'c1')");
      throw InvalidStateError("no");
    });
  } catch (const InvalidStateError&) {
  }
  test::drainEvents();
  EXPECT_EQ(seen.size(), 3u);
  // Dropping the handle ends the watch, so the commit below reaches nobody.
  w.reset();
  store->execute("INSERT INTO products(id, shop_id, category_id) VALUES ('p4', 's', 'c1')");
  test::drainEvents();
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(LocalStoreTest, WatchOnNamedTablesAndBadStatementReportsError) {
  int runs = 0;
  // This statement reads no table, so nothing could be worked out from it; the last argument names
  // the tables to follow instead.
  auto w = store->watch("SELECT 1 AS one", {}, [&](const Rows&) { ++runs; }, {}, {"sales"});
  store->execute("INSERT INTO sales(id, shop_id) VALUES ('s', 'x')");
  test::drainEvents();
  // One run when the watch was opened and one after the commit to sales.
  EXPECT_EQ(runs, 2);
  QString error;
  // A statement that can't run is reported through the error callback during watch() itself, not
  // thrown, so the text is there without draining events.
  auto bad = store->watch("SELECT * FROM missing_table", {}, [](const Rows&) {}, [&](const SqliteError& e) { error = e.message(); });
  EXPECT_TRUE(error.contains("missing_table"));
}

// Watches are matched to a commit's tables by bit while there are at most 64 names, and by
// name past that: both kinds, and a watch mixing them, see exactly the commits they read.
TEST_F(LocalStoreTest, WatchesMatchTheirTablesBeyondSixtyFourNames) {
  // A watch that didn't run has no key here. Comparing whole maps therefore also proves that no
  // filler or other watch was woken.
  std::map<QString, int> runs;
  std::vector<std::unique_ptr<Watch>> watches;
  // The name is copied into the callback because it outlives this call, while the counter map is
  // shared by reference.
  auto follow = [&](const QString& name, const QStringList& tables) {
    watches.push_back(store->watch("SELECT 1 AS one", {}, [&runs, name](const Rows&) { ++runs[name]; }, {}, tables));
  };
  follow("sales", {"sales"});  // named before the fillers: a bit of its own
  // "sales" takes the first name and the 70 fillers follow, so the first 64 names are used up by
  // filler62 and "customers" comes 72nd. The fillers aren't real tables; a watch on named tables
  // just needs names.
  for (int i = 0; i < 70; ++i) follow(QString("filler%1").arg(i), {QString("filler%1").arg(i)});
  follow("customers", {"customers"});  // past the 64th name
  follow("both", {"sales", "customers"});
  const struct {
    const char* sql;
    std::map<QString, int> told;  // runs after the commit, besides the first
  } commits[] = {
      {"INSERT INTO sales(id, shop_id) VALUES ('s1', 'x')", {{"sales", 1}, {"both", 1}}},
      {"INSERT INTO customers(id, shop_id, name) VALUES ('c1', 'x', 'A')", {{"customers", 1}, {"both", 1}}},
      {"INSERT INTO products(id, shop_id, name) VALUES ('p1', 'x', 'P')", {}},
  };
  for (const auto& c : commits) {
    // Delivers what is still pending, such as results of the previous commit, before the counts
    // are cleared.
    test::drainEvents();
    runs.clear();
    store->execute(c.sql);
    test::drainEvents();
    EXPECT_EQ(runs, c.told) << c.sql;
  }
  test::drainEvents();
  runs.clear();
  store->writeTransaction([](SqlExecutor& tx) {
    tx.execute("INSERT INTO sales(id, shop_id) VALUES ('s2', 'x')");
    tx.execute("INSERT INTO customers(id, shop_id, name) VALUES ('c2', 'x', 'B')");
  });
  test::drainEvents();
  // "both" runs once, not twice, although the commit touched both of its tables.
  EXPECT_EQ(runs, (std::map<QString, int>{{"sales", 1}, {"customers", 1}, {"both", 1}}));
}

TEST_F(LocalStoreTest, SyncMemorySurvivesReopenAndIsClearedWithTheData) {
  EXPECT_EQ(store->status().hasSynced, false);
  EXPECT_FALSE(store->status().lastSyncedAt);
  const QDateTime when = QDateTime::fromString("2026-12-14T10:00:00.000Z", Qt::ISODateWithMs);
  store->markSynced(when);
  // One local-only row and one synced row, since the clear has to empty both kinds of table.
  store->execute("INSERT INTO archived_sales(id, shop_id) VALUES ('a', 's')");
  store->execute("INSERT INTO customers(id, shop_id) VALUES ('c', 's')");
  const QString path = store->path();
  // The first store is closed before the same path is opened again, so the values below come from
  // the file and not from memory.
  store.reset();
  store = LocalStore::open(path, appSchema());
  EXPECT_EQ(store->status().hasSynced, true);
  EXPECT_EQ(store->status().lastSyncedAt, when);
  QCoro::waitFor(store->disconnectAndClear());
  EXPECT_EQ(store->status().hasSynced, false);
  EXPECT_FALSE(store->status().lastSyncedAt);
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM archived_sales").integer("n"), 0);
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM customers").integer("n"), 0);
  // The clear empties the queue too, and its own deletions must not be queued, or they would be
  // sent as deletes of the shop's data.
  EXPECT_EQ(store->pendingUploadCount(), 0);
  store.reset();
  store = LocalStore::open(path, appSchema());
  // The forgotten sync state has to be on disk as well, or a restart would claim that an empty
  // store had synced.
  EXPECT_EQ(store->status().hasSynced, false);
}

// Tables without triggers are emptied by truncation, which never calls the update hook: the
// clear must still re-run every watch on them (and on the synced tables).
TEST_F(LocalStoreTest, ClearReRunsWatchesOnEveryTable) {
  QStringList localOnly;
  for (const auto& t : appSchema().tables)
    if (t.localOnly) localOnly << t.name;
  ASSERT_EQ(localOnly.size(), 3);
  // One synced table stands beside the three local-only ones, so both ways of emptying a table are
  // covered.
  const QStringList watched = localOnly + QStringList{"customers"};
  std::map<QString, std::vector<qint64>> seen;
  std::vector<std::unique_ptr<Watch>> watches;
  // The rows go in before the watches open, so the first count is 1 and the clear has something to
  // change.
  for (const QString& table : watched) store->execute("INSERT INTO \"" + table + "\"(id, shop_id) VALUES ('r1', 's1')");
  test::drainEvents();
  for (const QString& table : watched) {
    watches.push_back(store->watch("SELECT count(*) AS n FROM \"" + table + "\"", {},
                                   [&seen, table](const Rows& rows) { seen[table].push_back(rows.front().integer("n")); }));
  }
  test::drainEvents();
  // Each watch must end with exactly {1, 0}: the count on opening, then one re-run after the
  // clear. A missing 0 would leave a screen showing data that is gone.
  QCoro::waitFor(store->disconnectAndClear());
  test::drainEvents();
  for (const QString& table : watched)
    EXPECT_EQ(seen[table], (std::vector<qint64>{1, 0})) << table.toStdString();
}

// A provider may release its live query after the store is gone (the store replaced, the end
// of the program): the handle must not reach into the freed store (caught by the sanitizer
// build).
TEST_F(LocalStoreTest, AWatchMayOutliveItsStore) {
  auto w = store->watch("SELECT count(*) AS n FROM customers", {}, [](const Rows&) {});
  store.reset();
  w.reset();
  SUCCEED();
}

TEST_F(LocalStoreTest, CrudBatchesHoldAtMostTheLimitAndBatchDoneRemovesThem) {
  store->writeTransaction([](SqlExecutor& tx) {
    // All 150 rows share one transaction, so the limit of 100 cuts through it: a batch is bounded
    // by entries, not by transaction.
    for (int i = 0; i < 150; ++i) tx.execute("INSERT INTO customers(id, shop_id) VALUES (?, 's')", {QString::number(i)});
  });
  auto batch = store->getCrudBatch(100);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->crud.size(), 100u);
  EXPECT_TRUE(batch->haveMore);
  // Reading a batch leaves it in the queue; this call is what removes it. Without it the next read
  // would start at "0" again.
  store->completeCrudBatch(*batch);
  auto rest = store->getCrudBatch(100);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->crud.size(), 50u);
  EXPECT_FALSE(rest->haveMore);
  // The first batch held "0" to "99", so the rest begins at "100" with nothing skipped or
  // repeated.
  EXPECT_EQ(rest->crud.front().id, "100");
  store->completeCrudBatch(*rest);
  // An empty queue gives no batch at all, not a batch of size zero.
  EXPECT_FALSE(store->getCrudBatch(100));
}

TEST_F(LocalStoreTest, DownloadedRowsAreNotQueued) {
  // Rows that came from the server must not go back to it, so writes inside applyDownloaded()
  // leave the queue alone.
  store->applyDownloaded([](SqlExecutor& tx) { tx.execute("INSERT INTO shops(id, business_name) VALUES ('s1', 'Shop')"); });
  EXPECT_EQ(store->pendingUploadCount(), 0);
  // An ordinary update to the same row is queued again, so the exemption belongs to the call and
  // not to the row.
  store->execute("UPDATE shops SET business_name = 'Mine' WHERE id = 's1'");
  EXPECT_EQ(store->pendingUploadCount(), 1);
}

TEST(LocalStoreOpen, GarbageFileIsRefusedWithAClearError) {
  QTemporaryDir dir;
  QFile f(dir.filePath("pos_app.db"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The content has no SQLite header, so the file is refused while opening and not at some later
  // query.
  f.write(QByteArray(8192, 'x'));
  f.close();
  try {
    LocalStore::open(f.fileName(), appSchema());
    FAIL() << "expected an error";
  } catch (const SqliteError& e) {
    EXPECT_TRUE(e.message().contains("not a database")) << e.message().toStdString();
  }
}

TEST(LocalStoreFailure, ResultCodesThatEndTheFile) {
  // SQLite keeps the primary code in the low byte of an extended one: 267 is 256 + 11 and 779 is
  // 768 + 11, so both count as 11, and 1032 is 1024 + 8. Codes such as 5 or 2067 (2048 + 19)
  // concern a statement, not the file, and give no failure.
  const std::vector<std::pair<int, std::optional<StoreFileFailure>>> cases = {
      {11, StoreFileFailure::damaged},     // SQLITE_CORRUPT
      {267, StoreFileFailure::damaged},    // SQLITE_CORRUPT_VTAB
      {779, StoreFileFailure::damaged},    // SQLITE_CORRUPT_INDEX
      {26, StoreFileFailure::damaged},     // SQLITE_NOTADB
      {8, StoreFileFailure::readOnly},     // SQLITE_READONLY
      {1032, StoreFileFailure::readOnly},  // SQLITE_READONLY_DBMOVED
      {0, std::nullopt},  {1, std::nullopt}, {5, std::nullopt}, {19, std::nullopt}, {2067, std::nullopt},
  };
  for (const auto& [code, failure] : cases) EXPECT_EQ(storeFileFailureOf(code), failure) << code;
}

// Damaged pages are found by the statements that read them; the store tells it once, after
// the failing statement, and keeps answering with the error.
TEST(LocalStoreFailure, DamagedPagesAreToldOnceAsDamaged) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pos_app.db");
  QStringList inserts;
  for (int i = 0; i < 300; ++i)
    inserts << QString("INSERT INTO users(id, shop_id, role) VALUES ('u%1', 's1', 'owner')").arg(i);
  test::writeDamagedDatabase(path, "users", inserts);

  // Opening succeeds, because the damage sits in the pages of users and is met when a statement
  // reads them.
  auto store = LocalStore::open(path, appSchema());
  std::vector<StoreFileFailure> failed;
  QObject::connect(store.get(), &LocalStore::fileFailed, [&](StoreFileFailure kind, const QString&) { failed.push_back(kind); });
  QString watchError;
  // The watch's first run hits the damage inside watch(), which makes it the first of two failures
  // before the event loop turns.
  auto w = store->watch("SELECT role FROM users WHERE id = ?", {"u5"}, [](const Rows&) {},
                        [&](const SqliteError& e) { watchError = e.message(); });
  EXPECT_TRUE(watchError.contains("malformed")) << watchError.toStdString();
  EXPECT_TRUE(failed.empty());  // told on the next turn, not inside the statement
  try {
    store->getAll("SELECT * FROM users WHERE id = 'u7'");
    FAIL() << "expected an error";
  } catch (const SqliteError& e) {
    EXPECT_EQ(storeFileFailureOf(e.resultCode()), StoreFileFailure::damaged);
  }
  test::drainEvents();
  // Two statements failed but the signal came once, so a listener can act on it without guarding
  // against repeats.
  EXPECT_EQ(failed, std::vector<StoreFileFailure>{StoreFileFailure::damaged});
  // The failure is also remembered, for code that asks after the signal has gone out.
  EXPECT_EQ(store->fileFailure(), StoreFileFailure::damaged);
  // Tables on sound pages still answer.
  EXPECT_EQ(store->get("SELECT count(*) AS n FROM categories").integer("n"), 0);
}

TEST(LocalStoreFailure, AFileThatMayNotBeWrittenIsRefusedAtOpen) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pos_app.db");
  // The store returned here is a temporary, closed at the end of this statement. It leaves a valid
  // file with its schema in place, so the refusal below is due to the missing write access alone.
  LocalStore::open(path, appSchema())->execute("INSERT INTO customers(id, shop_id) VALUES ('c1', 's1')");
  try {
    LocalStore::open(path, appSchema(), {.readOnly = true});
    FAIL() << "expected an error";
  } catch (const SqliteError& e) {
    EXPECT_EQ(storeFileFailureOf(e.resultCode()), StoreFileFailure::readOnly);
    EXPECT_TRUE(e.message().contains("read-only")) << e.message().toStdString();
  }
}

// Releasing the file lets it be moved while the program still holds the store; the WAL is
// left as it is (nothing folded into the main file) and later statements fail cleanly.
TEST(LocalStoreFailure, ReleasedFileCanBeMovedAndLaterStatementsFail) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pos_app.db");
  auto store = LocalStore::open(path, appSchema());
  store->execute("INSERT INTO customers(id, shop_id) VALUES ('c1', 's1')");
  // The row just written must still be in the WAL; the checks after the release mean nothing if
  // the WAL didn't exist beforehand.
  ASSERT_TRUE(QFile::exists(path + "-wal"));
  store->releaseFile();
  // When its last connection closes, SQLite normally folds the WAL into the main file and deletes
  // it. The release has to avoid that.
  EXPECT_TRUE(QFile::exists(path + "-wal"));
  EXPECT_TRUE(QFile::rename(path, path + ".aside"));
  // SQLite finds a WAL by the database's name plus "-wal", so it has to be renamed to match, or
  // the row held in it would be lost to the moved file.
  EXPECT_TRUE(QFile::rename(path + "-wal", path + ".aside-wal"));
  EXPECT_THROW(store->getAll("SELECT * FROM customers"), SqliteError);
  store.reset();
  QFile::remove(path + "-shm");
  auto again = LocalStore::open(path + ".aside", appSchema());
  // The row is found under the new name, so the released file and its WAL together still hold the
  // complete data.
  EXPECT_EQ(again->get("SELECT count(*) AS n FROM customers").integer("n"), 1);
}

// The upload loop hands the queue to the connector while connected, and keeps a batch that
// fails for a later try.
class ScriptedConnector : public SyncConnector {
public:
  int failuresLeft = 0;
  int calls = 0;
  std::vector<QString> uploaded;
  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override { co_return SyncCredentials{"http://x", "t"}; }
  // Takes one batch per call and returns quietly when the queue is empty. A failure is thrown
  // before completeCrudBatch(), so the batch stays queued and the next call reads the same entries
  // again.
  QCoro::Task<void> uploadData(LocalStore& store) override {
    ++calls;
    auto batch = store.getCrudBatch(100);
    if (!batch) co_return;
    if (failuresLeft > 0) {
      --failuresLeft;
      throw SocketError("connection refused");
    }
    for (const auto& e : batch->crud) uploaded.push_back(e.id);
    // Completed after the ids are recorded: removing the entries first could lose them if the
    // hand-over failed.
    store.completeCrudBatch(*batch);
  }
};

TEST_F(LocalStoreTest, UploadLoopSendsQueueAndRetriesAfterAFailure) {
  auto connector = std::make_shared<ScriptedConnector>();
  connector->failuresLeft = 1;
  // Keeps the wait after the scripted failure short, so the test doesn't sit through a normal
  // retry delay.
  store->setUploadRetryDelayMs(10);
  store->writeTransaction([](SqlExecutor& tx) {
    for (int i = 0; i < 120; ++i) tx.execute("INSERT INTO customers(id, shop_id) VALUES (?, 's')", {QString::number(i)});
  });
  QCoro::waitFor(store->connect(connector));
  // The queue is empty as soon as the last batch is completed, while the loop may still be marked
  // as uploading, so both are awaited before the status is checked.
  ASSERT_TRUE(test::waitUntil([&] { return store->pendingUploadCount() == 0 && !store->status().uploading; }));
  // Exactly 120 ids, so the failed attempt neither lost entries nor sent them twice. They travel
  // as batches of 100 and 20.
  EXPECT_EQ(connector->uploaded.size(), 120u);
  EXPECT_GE(connector->calls, 3);  // one failure, then two batches
  EXPECT_TRUE(store->status().connected);
  // A later success has to clear the error left by the failed attempt.
  EXPECT_FALSE(store->status().uploadError);
  // A new local write is uploaded without being asked.
  store->execute("INSERT INTO customers(id, shop_id) VALUES ('late', 's')");
  ASSERT_TRUE(test::waitUntil([&] { return store->pendingUploadCount() == 0; }));
  EXPECT_EQ(connector->uploaded.back(), "late");
}

}  // namespace
