// Saving the shop's details from the settings screen: the write through the store (one UPDATE
// whose trigger also queues the change for upload) against the same UPDATE on a bare sqlite3
// handle of a file with the same schema, turn about so a busy machine slows both alike.
#include "data/session/Clock.h"
#include "data/settings/ShopSettings.h"
#include "data/store/AppSchema.h"
#include "data/store/Store.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

using namespace zanvo;

namespace {

const char* kUpdate =
    "UPDATE shops SET business_name = ?, address_line = ?, city = ?, phone = ?, tax_mode = ?, default_tax_rate = ?, "
    "tax_label = ?, updated_at = ? WHERE id = ?";

void BM_SettingsSave_StoreOverBare(benchmark::State& state) {
  QTemporaryDir dir;
  setLocalStore(LocalStore::open(dir.filePath("store.db"), appSchema()));
  localStore().execute("INSERT INTO shops (id, business_name, tax_mode) VALUES ('shop1', 'Start', 'none')");
  // The bare file: the same schema, no triggers, no queue.
  LocalStore::open(dir.filePath("bare.db"), appSchema()).reset();
  sqlite3* bare = nullptr;
  sqlite3_open(dir.filePath("bare.db").toUtf8().constData(), &bare);
  sqlite3_exec(bare, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  sqlite3_exec(bare, "INSERT INTO shops (id, business_name, tax_mode) VALUES ('shop1', 'Start', 'none')", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(bare, kUpdate, -1, &stmt, nullptr);

  double storeMs = 0, bareMs = 0;
  qint64 i = 0;
  for (auto _ : state) {
    const QString name = QStringLiteral("Shop %1").arg(++i);  // a real change each time, so a change is queued
    const auto t0 = std::chrono::steady_clock::now();
    updateShopSettings("shop1", name, QString("Shop 4, Saddar"), QString("Karachi"), QString("0300-1234567"), "none", 0,
                       std::nullopt);
    const auto t1 = std::chrono::steady_clock::now();
    const QByteArray n = name.toUtf8(), now = nowTimestamp().toUtf8();
    sqlite3_bind_text(stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, "Shop 4, Saddar", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 3, "Karachi", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 4, "03001234567", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 5, "none", -1, SQLITE_STATIC);
    sqlite3_bind_double(stmt, 6, 0);
    sqlite3_bind_null(stmt, 7);
    sqlite3_bind_text(stmt, 8, now.constData(), int(now.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 9, "shop1", -1, SQLITE_STATIC);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
    const auto t2 = std::chrono::steady_clock::now();
    storeMs += std::chrono::duration<double, std::micro>(t1 - t0).count();
    bareMs += std::chrono::duration<double, std::micro>(t2 - t1).count();
    if (i % 2000 == 0) {  // keep the upload queue at a device's size
      state.PauseTiming();
      localStore().execute("DELETE FROM ps_crud");
      state.ResumeTiming();
    }
  }
  const double iters = double(state.iterations());
  state.counters["store_us"] = storeMs / iters;
  state.counters["bare_us"] = bareMs / iters;
  state.counters["ratio"] = bareMs > 0 ? storeMs / bareMs : 0;
  sqlite3_finalize(stmt);
  sqlite3_close(bare);
  setLocalStore(nullptr);
}
BENCHMARK(BM_SettingsSave_StoreOverBare)->Unit(benchmark::kMicrosecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
