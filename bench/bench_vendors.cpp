// Receiving and the vendors list on a shop of some size (5,000 products with 10,000 sizes,
// 500 vendors, 50,000 stock receipts):
// - recordReceiving of a 20-line unpaid cart against the same rows written on a bare sqlite3
//   handle with its statements prepared once and the same kind of row ids, made beforehand
//   (number, receipt, lines, stock, movements, payable; no upload queue), and on a bare handle
//   carrying the store's own upload-queue triggers (what the queue itself costs, apart from
//   the store's bookkeeping);
// - the vendor list as the screen gets it: recent vendors, the payables map and the payables
//   totals through their providers until all three have delivered, against the same three
//   statements stepped on a bare handle with every column read;
// - one keystroke of the receiving browser's search over 5,000 linked products.
#include "data/vendors/Vendor.h"
#include "data/vendors/VendorPayableQueries.h"
#include "data/vendors/VendorQueries.h"
#include "data/shared/Session.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "data/vendors/ReceiptPosting.h"
#include "data/vendors/ReceiveService.h"
#include "features/vendors/ReceiveBrowserRules.h"
#include "ui/models/LiveListModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <map>

using namespace zanvo;

namespace {

const QString kShop = QStringLiteral("shop-bench");
constexpr int kProducts = 5'000;
constexpr int kVendors = 500;
constexpr int kReceipts = 50'000;

QString id(const char* kind, qint64 n) { return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n); }

struct Shop {
  QTemporaryDir dir;
  QString path;
  LocalStore* store = nullptr;  // the program's store: the providers read it
};

Shop& shop() {
  static Shop s = [] {
    Shop sh;
    sh.path = sh.dir.filePath("bench_vendors.db");
    setLocalStore(LocalStore::open(sh.path, appSchema()));
    sh.store = &localStore();
    const QString at = QStringLiteral("2024-01-01T00:00:00.000Z");
    sh.store->applyDownloaded([&](SqlExecutor& tx) {
      tx.execute("INSERT INTO categories (id, shop_id, name) VALUES ('cat', ?, 'General')", {kShop});
      for (int p = 0; p < kProducts; ++p) {
        tx.execute("INSERT INTO products (id, shop_id, category_id, name, brand, is_weighed, is_active, track_stock, "
                   "created_at) VALUES (?, ?, 'cat', ?, ?, 0, 1, 1, ?)",
                   {id("p", p), kShop, QStringLiteral("Product %1").arg(p), QStringLiteral("Brand %1").arg(p % 97), at});
        for (int s = 0; s < 2; ++s)
          tx.execute("INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, cost_price, "
                     "stock_quantity, is_active, created_at) VALUES (?, ?, ?, ?, 100, 80, 1000, 1, ?)",
                     {id("s", p * 2 + s), kShop, id("p", p), QStringLiteral("Size %1").arg(s), at});
      }
      for (int v = 0; v < kVendors; ++v) {
        tx.execute("INSERT INTO vendors (id, shop_id, name, created_at) VALUES (?, ?, ?, ?)",
                   {id("v", v), kShop, QStringLiteral("Vendor %1").arg(v), at});
        tx.execute("INSERT INTO credit_accounts (id, shop_id, counterparty_type, counterparty_id, direction, "
                   "current_balance) VALUES (?, ?, 'vendor', ?, 'payable', ?)",
                   {id("a", v), kShop, id("v", v), v % 3 == 0 ? 1500.0 : 0.0});
      }
      for (int r = 0; r < kReceipts; ++r)
        tx.execute("INSERT INTO stock_receipts (id, shop_id, vendor_id, received_at, total_cost, payment_status, "
                   "amount_paid, receipt_number, created_at) VALUES (?, ?, ?, ?, 1000, 'paid', 1000, ?, ?)",
                   {id("r", r), kShop, id("v", r % kVendors),
                    QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(r * 60).toString(Qt::ISODateWithMs), r + 1,
                    at});
    });
    return sh;
  }();
  return s;
}

ReceivingCartState cart20() {
  ReceivingCartState cart;
  for (int i = 0; i < 20; ++i) {
    Product p;
    p.id = id("p", i * 7);
    p.name = "Product";
    ProductVariant v;
    v.id = id("s", i * 14);
    v.productId = p.id;
    v.sizeLabel = "Size 0";
    v.sellingPrice = 100;
    cart.lines.push_back(ReceivingLine{id("l", i), p, v, 12, std::nullopt, 80.5, std::nullopt});
  }
  return cart;
}

void BM_CompleteReceiving(benchmark::State& state) {
  LocalStore& db = *shop().store;
  const ReceivingCartState cart = cart20();
  for (auto _ : state) {
    auto done = recordReceiving(db, {kShop, "u1"}, cart, false, id("v", 1));
    benchmark::DoNotOptimize(done);
    state.PauseTiming();
    db.execute("DELETE FROM ps_crud");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CompleteReceiving)->Unit(benchmark::kMicrosecond);

// Statements prepared once per handle and reset after each run, as the store keeps them.
void exec(sqlite3* h, const char* sql, std::initializer_list<QVariant> args) {
  static std::map<std::pair<sqlite3*, const char*>, sqlite3_stmt*> prepared;
  sqlite3_stmt*& st = prepared[{h, sql}];
  if (!st) sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  int i = 1;
  for (const QVariant& a : args) {
    if (a.isNull()) sqlite3_bind_null(st, i);
    else if (a.typeId() == QMetaType::Double) sqlite3_bind_double(st, i, a.toDouble());
    else if (a.typeId() == QMetaType::Int || a.typeId() == QMetaType::LongLong) sqlite3_bind_int64(st, i, a.toLongLong());
    else {
      const QByteArray b = a.toString().toUtf8();
      sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    ++i;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
  }
  sqlite3_reset(st);
}

// The row ids of one bare receiving: random UUID v4 text, as the program makes them, so the
// bare rows land in the primary-key and reference indexes where the program's own land (one
// leaf page per row, read and written back); made before the timed span.
struct BareIds {
  QString receipt;
  std::vector<QString> items, movements;
  QString ledger;
};

BareIds bareIds(const ReceivingCartState& cart) {
  BareIds ids{newId(), {}, {}, newId()};
  for (std::size_t i = 0; i < cart.lines.size(); ++i) {
    ids.items.push_back(newId());
    ids.movements.push_back(newId());
  }
  return ids;
}

// The receiving's statements on a bare handle, in one transaction after the number.
[[gnu::noinline]] void bareReceiving(sqlite3* h, const ReceivingCartState& cart, const BareIds& ids) {
  static int n = 0;  // receipt numbers stay unique over repeated runs
  ++n;
  const QString& rid = ids.receipt;
  const QString now = "2025-01-01T00:00:00.000Z";
  static const QByteArray numberSql = nextStockReceiptNumberSql().toUtf8();
  exec(h, numberSql.constData(), {kShop});
  sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  exec(h, "INSERT INTO stock_receipts (id, shop_id, vendor_id, received_by_user_id, received_at, total_cost, "
          "payment_status, amount_paid, payment_method, receipt_number, created_at, updated_at) "
          "VALUES (?, ?, ?, 'u1', ?, ?, 'unpaid', 0, NULL, ?, ?, ?)",
       {rid, kShop, id("v", 1), now, cart.total(), 99999 + n, now, now});
  for (std::size_t i = 0; i < cart.lines.size(); ++i) {
    const ReceivingLine& l = cart.lines[i];
    const QString& item = ids.items[i];
    exec(h, "INSERT INTO stock_receipt_items (id, shop_id, stock_receipt_id, product_variant_id, product_id, quantity, "
            "quantity_grams, unit_cost, line_total, created_at) VALUES (?, ?, ?, ?, NULL, ?, NULL, ?, ?, ?)",
         {item, kShop, rid, l.variant->id, 12, l.unitCost, l.lineTotal(), now});
    exec(h, "UPDATE product_variants SET stock_quantity = COALESCE(stock_quantity, 0) + ?, cost_price = ?, "
            "updated_at = ? WHERE id = ?",
         {12, l.unitCost, now, l.variant->id});
    exec(h, "SELECT stock_quantity FROM product_variants WHERE id = ?", {l.variant->id});
    exec(h, "INSERT INTO stock_movements (id, shop_id, product_id, product_variant_id, movement_type, quantity_delta, "
            "balance_after, reference_table, reference_id, unit_cost_snapshot, recorded_by_user_id, occurred_at, "
            "created_at) VALUES (?, ?, NULL, ?, 'receipt', 12, 0, 'stock_receipt_items', ?, ?, 'u1', ?, ?)",
         {ids.movements[i], kShop, l.variant->id, item, l.unitCost, now, now});
  }
  exec(h, "SELECT id FROM credit_accounts WHERE shop_id = ? AND counterparty_type = 'vendor' AND counterparty_id = ? "
          "LIMIT 1",
       {kShop, id("v", 1)});
  exec(h, "INSERT INTO credit_transactions (id, shop_id, credit_account_id, transaction_type, amount, "
          "stock_receipt_id, description, recorded_by_user_id, occurred_at, created_at) "
          "VALUES (?, ?, ?, 'debit', ?, ?, 'Receiving', 'u1', ?, ?)",
       {ids.ledger, kShop, id("a", 1), cart.total(), rid, now, now});
  exec(h, "UPDATE credit_accounts SET current_balance = current_balance + ?, last_activity_at = ? WHERE id = ?",
       {cart.total(), now, id("a", 1)});
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// The queue side under a name of its own, so a profile tells it from the bare side.
[[gnu::noinline]] void bareQueueReceiving(sqlite3* h, const ReceivingCartState& cart, const BareIds& ids) {
  bareReceiving(h, cart, ids);
  benchmark::ClobberMemory();  // no tail call: the frame stays
}

sqlite3* openBare() {
  sqlite3* h = nullptr;
  sqlite3_open(shop().path.toUtf8().constData(), &h);
  sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  return h;  // kept open: its statements stay prepared for the process
}

// A bare handle with the store's upload-queue triggers, copied from the store's connection, and
// stand-ins for the two functions they call (one transaction id, always recording).
sqlite3* openBareWithQueue() {
  sqlite3* h = openBare();
  sqlite3_create_function_v2(
      h, "zanvo_tx_id", 0, SQLITE_UTF8, nullptr, [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int64(c, 1); },
      nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(
      h, "zanvo_recording", 0, SQLITE_UTF8, nullptr, [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 1); },
      nullptr, nullptr, nullptr);
  // SQLite keeps a temporary trigger's text without TEMP; without it the copy would land in the file.
  for (const Row& r : shop().store->getAll("SELECT sql FROM sqlite_temp_master WHERE type = 'trigger'")) {
    QString sql = r.text("sql");
    sql.replace(QRegularExpression("^CREATE TRIGGER "), "CREATE TEMP TRIGGER ");
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  return h;
}

// Receivings one after another on `h`, each with ids made outside the timed span. With the
// queue's triggers, the queue is emptied after each (untimed), as an online shop's uploads would.
void bareReceivings(benchmark::State& state, sqlite3* h, bool queued) {
  const ReceivingCartState cart = cart20();
  for (auto _ : state) {
    state.PauseTiming();
    const BareIds ids = bareIds(cart);
    state.ResumeTiming();
    bareReceiving(h, cart, ids);
    if (queued) {
      state.PauseTiming();
      shop().store->execute("DELETE FROM ps_crud");
      state.ResumeTiming();
    }
  }
}

void BM_CompleteReceivingBare(benchmark::State& state) { bareReceivings(state, openBare(), false); }
BENCHMARK(BM_CompleteReceivingBare)->Unit(benchmark::kMicrosecond);

void BM_CompleteReceivingBareQueue(benchmark::State& state) { bareReceivings(state, openBareWithQueue(), true); }
BENCHMARK(BM_CompleteReceivingBareQueue)->Unit(benchmark::kMicrosecond);

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The three turn about, so a busy machine slows them alike: wall and CPU time of each, and
// their ratios (store over bare; store over bare with the queue, the store's own share; bare
// with the queue over bare, the queue's share). The WAL checkpoint runs between turns, timed
// apart, so the log never reaches the mark where a connection checkpoints on its own: left to
// that, the bare handles checkpoint inside their commits and the store on a thread of its own,
// and with a fixed number of pages written in a fixed order the same side crossed the mark turn
// after turn and carried every checkpoint of the run.
void BM_CompleteReceiving_StoreOverBare(benchmark::State& state) {
  LocalStore& db = *shop().store;
  sqlite3* h = openBare();
  sqlite3* hq = openBareWithQueue();
  const ReceivingCartState cart = cart20();
  sqlite3_wal_autocheckpoint(h, 0);
  sqlite3_wal_autocheckpoint(hq, 0);
  // Wall and CPU milliseconds of each side: the store, the bare rows, the bare rows with the queue.
  double wall[3] = {}, cpu[3] = {}, checkpointCpu = 0, logPages = 0;
  std::size_t turn = 0;
  for (auto _ : state) {
    const BareIds bare = bareIds(cart), queued = bareIds(cart);
    const std::function<void()> sides[3] = {
        [&] { benchmark::DoNotOptimize(recordReceiving(db, {kShop, "u1"}, cart, false, id("v", 1))); },
        [&] { bareReceiving(h, cart, bare); }, [&] { bareQueueReceiving(hq, cart, queued); }};
    // Each side opens the turn as often as the others: the first writer after a checkpoint
    // overwrites the WAL's first pages, and may wait while the kernel still writes them out.
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t side = (turn + k) % 3;
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = threadCpuMs();
      sides[side]();
      wall[side] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      cpu[side] += threadCpuMs() - c0;
    }
    ++turn;
    state.PauseTiming();
    db.execute("DELETE FROM ps_crud");  // the upload takes the queue away
    const double c4 = threadCpuMs();
    logPages += double(db.get("PRAGMA wal_checkpoint(PASSIVE)").integer("log"));
    checkpointCpu += threadCpuMs() - c4;
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  const double storeWall = wall[0], bareWall = wall[1], queueWall = wall[2];
  const double storeCpu = cpu[0], bareCpu = cpu[1], queueCpu = cpu[2];
  // The pages of all three and the queue's removal, and what the checkpoint costs for them.
  state.counters["log_pages"] = logPages / n;
  state.counters["checkpoint_cpu_ms"] = checkpointCpu / n;
  state.counters["store_ms"] = storeWall / n;
  state.counters["bare_ms"] = bareWall / n;
  state.counters["store_cpu_ms"] = storeCpu / n;
  state.counters["bare_cpu_ms"] = bareCpu / n;
  state.counters["ratio"] = bareWall > 0 ? storeWall / bareWall : 0;
  state.counters["cpu_ratio"] = bareCpu > 0 ? storeCpu / bareCpu : 0;
  state.counters["queue_ms"] = queueWall / n;
  state.counters["queue_cpu_ms"] = queueCpu / n;
  state.counters["cpu_store_over_queue"] = queueCpu > 0 ? storeCpu / queueCpu : 0;
  state.counters["cpu_queue_over_bare"] = bareCpu > 0 ? queueCpu / bareCpu : 0;
}
BENCHMARK(BM_CompleteReceiving_StoreOverBare)->Unit(benchmark::kMillisecond)->MinTime(3);

// The vendor list as the screen opens it: its three providers, in a container of their own
// with the shop chosen, until each has delivered (rows read, models made); then the same three
// statements on a bare handle, every column of every row read.
void BM_VendorList(benchmark::State& state) {
  shop();
  std::size_t vendors = 0;
  for (auto _ : state) {
    state::ProviderContainer c;
    c.overrideWith(currentShopIdProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                              [](state::Ref&, state::StreamSink<std::optional<QString>> sink) {
                                                sink.data(kShop);
                                              }));
    auto recent = c.listen(recentVendorsProvider, [] {});
    auto owed = c.listen(vendorPayablesMapProvider, [] {});
    auto totals = c.listen(vendorPayableTotalsProvider, [] {});
    const auto delivered = [&] {
      return c.read(recentVendorsProvider).hasValue() && c.read(vendorPayablesMapProvider).hasValue() &&
             c.read(vendorPayableTotalsProvider).hasValue();
    };
    while (!delivered()) QCoreApplication::processEvents();
    vendors = c.read(recentVendorsProvider).value().size();
  }
  state.counters["vendors"] = double(vendors);
}
BENCHMARK(BM_VendorList)->Unit(benchmark::kMillisecond);

const char* kPayablesSql =
    "SELECT counterparty_id, current_balance FROM credit_accounts WHERE shop_id = ? AND counterparty_type = 'vendor' "
    "AND ROUND(current_balance * 100) > 0";
const char* kTotalsSql =
    "SELECT COALESCE(SUM(current_balance), 0) AS total, COUNT(*) AS cnt FROM credit_accounts WHERE shop_id = ? AND "
    "counterparty_type = 'vendor' AND ROUND(current_balance * 100) > 0";

void BM_VendorListBare(benchmark::State& state) {
  sqlite3* h = nullptr;
  sqlite3_open(shop().path.toUtf8().constData(), &h);
  const QByteArray shopId = kShop.toUtf8();
  std::vector<sqlite3_stmt*> statements;
  const QByteArray recent = recentVendorsSql().toUtf8();  // the list's own statement
  for (const char* sql : {recent.constData(), kPayablesSql, kTotalsSql}) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    statements.push_back(st);
  }
  for (auto _ : state) {
    qint64 n = 0;
    for (sqlite3_stmt* st : statements) {
      const int params = sqlite3_bind_parameter_count(st);
      for (int i = 1; i <= params; ++i) sqlite3_bind_text(st, i, shopId.constData(), int(shopId.size()), SQLITE_STATIC);
      while (sqlite3_step(st) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(st);
        for (int col = 0; col < columns; ++col) {
          if (sqlite3_column_type(st, col) == SQLITE_FLOAT) n += qint64(sqlite3_column_double(st, col));
          else n += sqlite3_column_bytes(st, col) + (sqlite3_column_text(st, col) ? 1 : 0);
        }
      }
      sqlite3_reset(st);
    }
    benchmark::DoNotOptimize(n);
  }
  for (sqlite3_stmt* st : statements) sqlite3_finalize(st);
  sqlite3_close(h);
}
BENCHMARK(BM_VendorListBare)->Unit(benchmark::kMillisecond);

// One keystroke as the receive screen handles it: the linked products filtered by the new
// text and handed to the grid's model, which finds what changed. The text alternates between
// two queries, so every keystroke changes the rows shown.
void BM_BrowserKeystroke(benchmark::State& state) {
  std::vector<Product> products;
  for (int p = 0; p < kProducts; ++p) {
    Product x;
    x.id = id("p", p);
    x.name = QStringLiteral("Product %1 Basmati").arg(p);
    x.brand = QStringLiteral("Brand %1").arg(p % 97);
    products.push_back(x);
  }
  ui::LiveListModel<Product> model([](const Product& p) { return p.id; });
  model.setRows(products);
  const QString queries[] = {QStringLiteral("brand 4"), QStringLiteral("brand 41")};
  int turn = 0;
  std::size_t shown = 0;
  for (auto _ : state) {
    model.setRows(features::vendors::receiveBrowserFilter(products, queries[turn++ % 2]));
    shown = std::size_t(model.rowCount());
  }
  state.counters["shown"] = double(shown);
}
BENCHMARK(BM_BrowserKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
