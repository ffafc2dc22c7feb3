// Saving the shop's details from the settings screen: the write through the store (one UPDATE
// whose trigger also queues the change for upload) against a bare sqlite3 handle of a file with
// the same schema doing the same work, turn about so a busy machine slows both alike:
//  - bare: the UPDATE and the upload-queue entry (the changed columns as JSON) in one
//    transaction, written by hand as a program without a store would;
//  - bare_trigger: the UPDATE alone on a handle carrying the store's own queue trigger, which
//    separates what the trigger costs from what the store's C++ side costs.
// Measured (RelWithDebInfo, 8 shared cores at load 8-15): store 38-73 us, bare 32-65 us,
// bare_trigger the same as bare, ratio 1.12-1.19. The old 2.9x compared the save with an
// UPDATE that queued nothing: the queue entry (a second table and its AUTOINCREMENT counter
// written in the same commit) is most of a save; the store's own side is 6-8 us.
#include "data/shared/Clock.h"
#include "data/settings/ShopSettings.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

using namespace zanvo;

namespace {

const char* kUpdate =
    "UPDATE shops SET business_name = ?, address_line = ?, city = ?, phone = ?, tax_mode = ?, default_tax_rate = ?, "
    "tax_label = ?, updated_at = ? WHERE id = ?";
// The entry the store's trigger writes for this save: the two columns that changed.
const char* kQueue =
    "INSERT INTO ps_crud (tx_id, data) VALUES (?, json_object('op', 'PATCH', 'type', 'shops', 'id', ?, 'data', "
    "json_object('business_name', ?, 'updated_at', ?)))";

void txId(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int64(ctx, 1); }
void recording(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 1); }

struct Bare {
  sqlite3* db = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* queue = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;

  Bare(const QString& path, const QStringList& triggers) {
    LocalStore::open(path, appSchema()).reset();  // the schema, then a plain handle on it
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO shops (id, business_name, tax_mode) VALUES ('shop1', 'Start', 'none')", nullptr,
                 nullptr, nullptr);
    sqlite3_create_function_v2(db, "zanvo_tx_id", 0, SQLITE_UTF8, nullptr, txId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "zanvo_recording", 0, SQLITE_UTF8, nullptr, recording, nullptr, nullptr, nullptr);
    for (const QString& t : triggers) sqlite3_exec(db, t.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, kUpdate, -1, &update, nullptr);
    sqlite3_prepare_v2(db, kQueue, -1, &queue, nullptr);
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  }
  ~Bare() {
    for (sqlite3_stmt* s : {update, queue, begin, commit}) sqlite3_finalize(s);
    sqlite3_close(db);
  }
  static void run(sqlite3_stmt* s) {
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  void save(const QByteArray& name, const QByteArray& now, bool withQueue) {
    if (withQueue) run(begin);
    sqlite3_bind_text(update, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 2, "Shop 4, Saddar", -1, SQLITE_STATIC);
    sqlite3_bind_text(update, 3, "Karachi", -1, SQLITE_STATIC);
    sqlite3_bind_text(update, 4, "03001234567", -1, SQLITE_STATIC);
    sqlite3_bind_text(update, 5, "none", -1, SQLITE_STATIC);
    sqlite3_bind_double(update, 6, 0);
    sqlite3_bind_null(update, 7);
    sqlite3_bind_text(update, 8, now.constData(), int(now.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 9, "shop1", -1, SQLITE_STATIC);
    run(update);
    if (!withQueue) return;
    sqlite3_bind_int64(queue, 1, 1);
    sqlite3_bind_text(queue, 2, "shop1", -1, SQLITE_STATIC);
    sqlite3_bind_text(queue, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(queue, 4, now.constData(), int(now.size()), SQLITE_TRANSIENT);
    run(queue);
    run(commit);
  }
};

void BM_SettingsSave_StoreOverBare(benchmark::State& state) {
  QTemporaryDir dir;
  setLocalStore(LocalStore::open(dir.filePath("store.db"), appSchema()));
  localStore().execute("INSERT INTO shops (id, business_name, tax_mode) VALUES ('shop1', 'Start', 'none')");
  QStringList triggers;
  for (const Row& r : localStore().getAll("SELECT sql FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = 'shops'"))
    triggers << r.text("sql");
  Bare bare(dir.filePath("bare.db"), {});
  Bare withTrigger(dir.filePath("trigger.db"), triggers);

  double storeUs = 0, bareUs = 0, triggerUs = 0;
  qint64 i = 0;
  for (auto _ : state) {
    const QString name = QStringLiteral("Shop %1").arg(++i);  // a real change each time, so a change is queued
    const auto t0 = std::chrono::steady_clock::now();
    updateShopSettings("shop1", name, QString("Shop 4, Saddar"), QString("Karachi"), QString("0300-1234567"), "none", 0,
                       std::nullopt);
    const auto t1 = std::chrono::steady_clock::now();
    const QByteArray n = name.toUtf8(), now = nowTimestamp().toUtf8();
    bare.save(n, now, true);
    const auto t2 = std::chrono::steady_clock::now();
    withTrigger.save(n, now, false);
    const auto t3 = std::chrono::steady_clock::now();
    storeUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
    bareUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
    triggerUs += std::chrono::duration<double, std::micro>(t3 - t2).count();
    if (i % 2000 == 0) {  // keep the upload queues at a device's size
      state.PauseTiming();
      localStore().execute("DELETE FROM ps_crud");
      for (sqlite3* db : {bare.db, withTrigger.db}) sqlite3_exec(db, "DELETE FROM ps_crud", nullptr, nullptr, nullptr);
      state.ResumeTiming();
    }
  }
  const double iters = double(state.iterations());
  state.counters["store_us"] = storeUs / iters;
  state.counters["bare_us"] = bareUs / iters;
  state.counters["bare_trigger_us"] = triggerUs / iters;
  state.counters["ratio"] = bareUs > 0 ? storeUs / bareUs : 0;
  setLocalStore(nullptr);
}
BENCHMARK(BM_SettingsSave_StoreOverBare)->Unit(benchmark::kMicrosecond)->MinTime(3);

}  // namespace
