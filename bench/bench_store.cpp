// The local store against a bare sqlite3 handle: a 10-row write transaction (the store also
// records each row in the upload queue), a batch of the queue taken by the backend, and a live
// query's re-run after a commit.
#include "data/shared/AppSchema.h"
#include "platform/db/LocalStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zanvo;

namespace {

const char* kInsert =
    "INSERT INTO sale_items(id, shop_id, sale_id, product_variant_id, product_name_snapshot, quantity, unit_price, line_total, created_at) "
    "VALUES (?, 'shop', 'sale', 'variant', 'Tapal Danedar 190g', 2, 350.0, 700.0, '2026-12-14T10:00:00.000Z')";

qint64 counter = 0;

// The 200 customers the live query and its bare floor read.
void add200Customers(LocalStore& store) {
  store.writeTransaction([&](SqlExecutor& tx) {
    for (int i = 0; i < 200; ++i)
      tx.execute("INSERT INTO customers(id, shop_id, name, phone) VALUES (?, 'shop', ?, '03001234567')",
                 {QString::number(i), "Customer " + QString::number(i)});
  });
}

void BM_StoreWriteTransaction10Rows(benchmark::State& state) {
  QTemporaryDir dir;
  auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  for (auto _ : state) {
    store->writeTransaction([&](SqlExecutor& tx) {
      for (int i = 0; i < 10; ++i) tx.execute(kInsert, {QString::number(++counter)});
    });
    state.PauseTiming();
    if (counter % 5000 == 0) store->execute("DELETE FROM ps_crud");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_StoreWriteTransaction10Rows);

void BM_BareSqliteWriteTransaction10Rows(benchmark::State& state) {
  QTemporaryDir dir;
  { auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema()); }  // same schema, then bare
  sqlite3* db = nullptr;
  sqlite3_open(dir.filePath("pos_app.db").toUtf8().constData(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < 10; ++i) {
      const QByteArray id = QByteArray::number(++counter);
      sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_BareSqliteWriteTransaction10Rows);

// The upload queue emptied as the backend takes it: a batch of 100 acknowledged entries (whole
// sale lines) deleted in one transaction, the queue refilled outside the timing.
void BM_StoreCompleteUploadBatch(benchmark::State& state) {
  QTemporaryDir dir;
  auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  for (auto _ : state) {
    state.PauseTiming();
    store->writeTransaction([&](SqlExecutor& tx) {
      for (int i = 0; i < 100; ++i) tx.execute(kInsert, {QString::number(++counter)});
    });
    const auto batch = store->getCrudBatch(100);
    state.ResumeTiming();
    store->completeCrudBatch(*batch);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_StoreCompleteUploadBatch)->Unit(benchmark::kMicrosecond);

// One commit to a watched table, then the re-run of a 200-row list delivered to the listener.
void BM_WatchReEmissionAfterCommit(benchmark::State& state) {
  QTemporaryDir dir;
  auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  add200Customers(*store);
  int emissions = 0;
  auto w = store->watch("SELECT id, name, phone FROM customers WHERE shop_id = ? ORDER BY name", {"shop"},
                        [&](const Rows& rows) { emissions += int(rows.size() > 0); });
  int n = 0;
  for (auto _ : state) {
    store->execute("UPDATE customers SET name = ? WHERE id = '7'", {"Customer 7 v" + QString::number(++n)});
    QCoreApplication::sendPostedEvents();
  }
  if (emissions < int(state.iterations())) state.SkipWithError("watch did not re-emit after each commit");
}
BENCHMARK(BM_WatchReEmissionAfterCommit);

// The same 200-row read on a bare handle: the floor for a re-run.
void BM_BareSqliteRead200Rows(benchmark::State& state) {
  QTemporaryDir dir;
  {
    auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
    add200Customers(*store);
  }
  sqlite3* db = nullptr;
  sqlite3_open(dir.filePath("pos_app.db").toUtf8().constData(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, name, phone FROM customers WHERE shop_id = ? ORDER BY name", -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_bind_text(st, 1, "shop", -1, SQLITE_STATIC);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
      ++rows;
    }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteRead200Rows);

}  // namespace
