// Onboarding: the own starter products written through the store (each product and size also
// queued for upload) against the same inserts on a bare sqlite3 handle, and one keystroke of the
// starter search (filter plus grouping) over 2,000 templates. Every write side uses the program's
// schema; the store queues each row for upload, the bare handle once without a queue and once
// with the store's own queue triggers.
// Measured (RelWithDebInfo, 8 shared cores at load 8-15): store 4.3-4.5 ms CPU, bare with the
// queue triggers 3.3-4.0 ms (store 1.1-1.3x of it), bare without a queue 1.3-1.4 ms (3.2-3.3x).
// The time goes into the upload queue: each row's entry is a JSON object of every column plus
// a second row written; with a constant entry instead of the JSON the triggers cost about 60 %
// less, without any entry the 400 inserts are a third. Below 2x of the queue-less inserts
// needs a smaller queue entry, which the upload format does not allow (a PUT is the whole row).
#include "core/onboarding/StarterRules.h"
#include "data/onboarding/StarterProductWrites.h"
#include "data/shared/AppSchema.h"
#include "platform/db/LocalStore.h"

#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zanvo;
using zanvo::onboarding::CustomProduct;

namespace {

std::vector<CustomProduct> ownProducts(int n) {
  std::vector<CustomProduct> out;
  for (int i = 0; i < n; ++i) out.push_back({QStringLiteral("Own product %1").arg(i), 100.0 + i, QString("Dairy")});
  return out;
}

void BM_SaveCustom200(benchmark::State& state) {
  QTemporaryDir dir;
  auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  store->execute("INSERT INTO categories (id, shop_id, name, display_order) VALUES ('c1', 'shop', 'Dairy', 1)");
  const Rows categories = ownProductCategories(*store, "shop");
  const auto products = ownProducts(200);
  for (auto _ : state) {
    writeOwnProducts(*store, "shop", categories, products, "2026-12-14T10:00:00.000Z");
    state.PauseTiming();
    store->execute("DELETE FROM ps_crud");
    store->execute("DELETE FROM product_variants");
    store->execute("DELETE FROM products");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_SaveCustom200)->Unit(benchmark::kMicrosecond);

void txId(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int64(ctx, 1); }
void recording(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 1); }

// The same 400 inserts on a bare handle in one transaction; with `queueTriggers`, the handle
// carries the store's own upload-queue triggers (each row also queued, as the store does), so
// the difference to the store is the store's C++ side alone.
void bareInserts(benchmark::State& state, bool queueTriggers) {
  QTemporaryDir dir;
  QStringList triggers;
  {
    auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
    for (const Row& r : store->getAll("SELECT sql FROM sqlite_temp_master WHERE type = 'trigger' AND "
                                      "tbl_name IN ('products', 'product_variants')"))
      triggers << r.text("sql");
  }
  sqlite3* db = nullptr;
  sqlite3_open(dir.filePath("pos_app.db").toUtf8().constData(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (queueTriggers) {
    sqlite3_create_function_v2(db, "zanvo_tx_id", 0, SQLITE_UTF8, nullptr, txId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "zanvo_recording", 0, SQLITE_UTF8, nullptr, recording, nullptr, nullptr, nullptr);
    for (const QString& t : triggers) sqlite3_exec(db, t.toUtf8().constData(), nullptr, nullptr, nullptr);
  }
  sqlite3_stmt* p = nullptr;
  sqlite3_stmt* v = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO products (id, shop_id, category_id, name, is_weighed, weighed_unit, current_rate_per_unit, "
                     "current_stock_grams, low_stock_threshold_grams, is_active, created_at, updated_at) "
                     "VALUES (?, 'shop', 'c1', ?, 0, NULL, NULL, NULL, NULL, 1, ?, ?)", -1, &p, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, cost_price, "
                     "stock_quantity, low_stock_threshold, display_order, is_active, created_at, updated_at) "
                     "VALUES (?, 'shop', ?, 'Default', ?, NULL, 0, 5, 0, 1, ?, ?)", -1, &v, nullptr);
  const auto products = ownProducts(200);
  const QByteArray now = "2026-12-14T10:00:00.000Z";
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& prod : products) {
      const QByteArray pid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
      const QByteArray vid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
      const QByteArray name = prod.name.toUtf8();
      sqlite3_bind_text(p, 1, pid.constData(), int(pid.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(p, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(p, 3, now.constData(), int(now.size()), SQLITE_STATIC);
      sqlite3_bind_text(p, 4, now.constData(), int(now.size()), SQLITE_STATIC);
      sqlite3_step(p);
      sqlite3_reset(p);
      sqlite3_bind_text(v, 1, vid.constData(), int(vid.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(v, 2, pid.constData(), int(pid.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(v, 3, prod.price);
      sqlite3_bind_text(v, 4, now.constData(), int(now.size()), SQLITE_STATIC);
      sqlite3_bind_text(v, 5, now.constData(), int(now.size()), SQLITE_STATIC);
      sqlite3_step(v);
      sqlite3_reset(v);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_exec(db, "DELETE FROM ps_crud; DELETE FROM product_variants; DELETE FROM products", nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  sqlite3_finalize(p);
  sqlite3_finalize(v);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * 200);
}

void BM_BareInserts200(benchmark::State& state) { bareInserts(state, false); }
BENCHMARK(BM_BareInserts200)->Unit(benchmark::kMicrosecond);

void BM_BareInserts200_WithQueueTriggers(benchmark::State& state) { bareInserts(state, true); }
BENCHMARK(BM_BareInserts200_WithQueueTriggers)->Unit(benchmark::kMicrosecond);

std::vector<GlobalProductTemplate> templates(int n) {
  static const char* words[] = {"Milk", "Rice", "Atta", "Sugar", "Tea", "Oil", "Ghee", "Daal", "Salt", "Soap",
                                "Biscuit", "Juice", "Masala", "Shampoo", "Bread", "Eggs", "Yogurt", "Honey"};
  std::vector<GlobalProductTemplate> out;
  for (int i = 0; i < n; ++i) {
    GlobalProductTemplate t;
    t.id = QString::number(i);
    t.categoryName = QStringLiteral("Category %1").arg(i % 25);
    t.name = QStringLiteral("%1 %2 %3").arg(words[i % 18], words[(i / 18) % 18]).arg(i);
    if (i % 3 == 0) t.brand = QStringLiteral("Brand %1").arg(i % 40);
    out.push_back(t);
  }
  return out;
}

void BM_StarterSearchKeystroke2000(benchmark::State& state) {
  const auto all = templates(2000);
  const std::vector<CustomProduct> own = ownProducts(10);
  const QString queries[] = {"m", "mi", "mil", "milk", "milk r", "ghe", "brand 1"};
  int q = 0;
  for (auto _ : state) {
    auto view = onboarding::starterView(all, own, queries[q++ % 7]);
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_StarterSearchKeystroke2000)->Unit(benchmark::kMillisecond);

}  // namespace
