// Recording a sale on a large shop (50,000 products with 100,000 sizes, 5,000 customers and
// 250,000 earlier sales of 4 lines): SaleService.completeSale of a 10-line cart (8 sizes, a
// weighed line and a deal of two sizes) on udhari, against the same rows written on a bare
// sqlite3 handle (receipt number, sale, lines, deal, ledger row and balance; no stock check,
// no upload queue). Each run also takes the upload queue back to its starting size, as an
// online shop's uploads would; the second argument keeps that many entries of earlier sales
// waiting, as on a shop that has been offline for a while.
//
// The shop is generated once into the build folder (ZANVO_BENCH_SALE_DB chooses the file;
// ZANVO_BENCH_REGENERATE=1 builds it again) and copied to a working file for each run.
#include "data/counter/CartController.h"
#include "data/counter/SaleService.h"
#include "data/shared/Session.h"
#include "data/shared/AppSchema.h"
#include "data/shared/DayChangeLog.h"
#include "data/shared/Store.h"
#include "support/GeneratedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>

using namespace zanvo;

namespace {

// Builds a repeatable shop database, copies it fresh for each benchmark call, then times one
// udhari sale either through SaleService or as plain SQL. Generator and cart builder share one id
// scheme, so carts can name products, sizes and the customer by number alone. The store benchmarks
// install the working copy as the process-wide store, create a Harness over it, put a cart into
// the controller and then call completeSale; the Harness must be gone before the store is
// released. Untimed work sits between PauseTiming and ResumeTiming, and thread CPU is summed
// around the sale itself.
const QString kShop = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString kUser = QStringLiteral("u-owner");
// Sizes are numbered from the product: product p owns v-(2p) and v-(2p+1), so size numbers run
// from 0 to 99,999. Lowering this must leave room for tenLineCart, which reaches past product
// 40,000.
constexpr int kProducts = 50'000;
constexpr int kSales = 250'000;
constexpr int kCustomers = 5'000;
constexpr int kVersion = 1;  // bump when the generated data changes

// The version is part of the default file name, so a bump leads to a new file instead of reusing
// old data. A path taken from the environment variable carries no version and stays the same after
// a bump.
QString pristinePath() {
  const QString chosen = qEnvironmentVariable("ZANVO_BENCH_SALE_DB");
  return chosen.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-sale-v%1.db").arg(kVersion))
                          : chosen;
}

// Makes keys such as "p-12" from ("p", 12). Generated rows refer to each other through these
// strings and the carts look rows up by them, so a change here needs the shop generated again.
QString id(const char* kind, qint64 n) { return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n); }

// Accepts SQLITE_ROW and SQLITE_DONE besides SQLITE_OK because results of sqlite3_step pass
// through here too. Any other code aborts the process, so a failed write cannot end up as a fast
// timing.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

// ----- the generated shop -----

void generate(const QString& path) {
  // The -wal and -shm files go with the database: a write-ahead log left from an earlier file must
  // not be paired with a new one of the same name.
  for (const QString& f : {path, path + "-wal", path + "-shm"}) QFile::remove(f);
  auto store = LocalStore::open(path, appSchema());
  // The fixed seed repeats the same rates, prices and size choices on each build. The draws depend
  // on their order, so adding or moving one changes the values that follow; bump kVersion then.
  QRandomGenerator r(20250301);
  const QString at = QStringLiteral("2024-01-01T00:00:00.000Z");
  // Downloaded rows: the shop's data, not changes waiting for upload.
  store->applyDownloaded([&](SqlExecutor& tx) {
    tx.execute("INSERT INTO users (id, shop_id, role, full_name, is_active) VALUES (?, ?, 'owner', 'Owner', 1)", {kUser, kShop});
    tx.execute("INSERT INTO categories (id, shop_id, name) VALUES ('cat', ?, 'General')", {kShop});
    for (int p = 0; p < kProducts; ++p) {
      const bool weighed = p % 10 == 0;
      tx.execute("INSERT INTO products (id, shop_id, category_id, name, is_weighed, weighed_unit, current_rate_per_unit, "
                 "current_stock_grams, is_active, track_stock, created_at) VALUES (?, ?, 'cat', ?, ?, ?, ?, ?, 1, 1, ?)",
                 {id("p", p), kShop, QStringLiteral("Product %1").arg(p), weighed ? 1 : 0, weighed ? QVariant("kg") : QVariant(),
                  weighed ? QVariant(100.0 + r.bounded(900)) : QVariant(), weighed ? QVariant(1'000'000'000) : QVariant(), at});
      // Weighed products get two sizes as well, which keeps the numbering free of gaps: product
      // 630 is weighed, yet v-1260 and v-1261 exist. The deal in tenLineCart relies on this when
      // its base is a multiple of ten.
      for (int s = 0; s < 2; ++s)
        tx.execute("INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, cost_price, "
                   "stock_quantity, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, 1000000000, 1, ?)",
                   {id("v", p * 2 + s), kShop, id("p", p), s ? "Large" : "Small", 50.0 + r.bounded(2000), 40.0, at});
    }
    for (int c = 0; c < kCustomers; ++c) {
      tx.execute("INSERT INTO customers (id, shop_id, name, customer_type) VALUES (?, ?, ?, 'individual')",
                 {id("c", c), kShop, QStringLiteral("Customer %1").arg(c)});
      // Customers 0 to 1,999 have an account with a balance and the rest have none. The benchmarks
      // sell to customer 7, so the ledger row finds an existing account.
      if (c < 2000)
        tx.execute("INSERT INTO credit_accounts (id, shop_id, counterparty_type, counterparty_id, direction, current_balance) "
                   "VALUES (?, ?, 'customer', ?, 'receivable', ?)",
                   {id("a", c), kShop, id("c", c), 100.0 + r.bounded(9000)});
    }
    // Receipt numbers run from 1 to 250,000, so the first benchmark sale on a fresh copy is number
    // 250,001 when it is numbered from the highest one.
    for (int s = 0; s < kSales; ++s) {
      tx.execute("INSERT INTO sales (id, shop_id, salesperson_id, receipt_number, subtotal, total_amount, payment_method, "
                 "is_return, sold_at, created_at) VALUES (?, ?, ?, ?, 1000, 1000, 'cash', 0, ?, ?)",
                 {id("s", s), kShop, kUser, s + 1, at, at});
      for (int l = 0; l < 4; ++l)
        tx.execute("INSERT INTO sale_items (id, shop_id, sale_id, product_variant_id, product_name_snapshot, quantity, "
                   "unit_price, line_total, created_at) VALUES (?, ?, ?, ?, 'Product', 1, 250, 250, ?)",
                   {id("l", s * 4 + l), kShop, id("s", s), id("v", r.bounded(kProducts * 2)), at});
    }
  });
  // Gathers table statistics after the rows are in, so SQLite's query planner chooses indexes by
  // the real sizes. They are stored in the database and travel with the copies.
  store->execute("ANALYZE");
}

// A fresh working copy of the shop (the benchmarks add sales to it).
QString workingCopy() {
  // A static local runs its initialiser once per process, so the check and the possible long build
  // happen only on the first call; later calls go straight to copying.
  static const QString pristine = [] {
    const QString p = pristinePath();
    bench::ensureGenerated(p, "SELECT COUNT(*) FROM sales", kSales, generate);
    return p;
  }();
  const QString work = pristine + ".work";
  for (const QString& f : {work, work + "-wal", work + "-shm"}) QFile::remove(f);
  sqlite3 *from = nullptr, *to = nullptr;
  sqlite3_open_v2(pristine.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_open(work.toUtf8().constData(), &to);
  // The backup reads through a SQLite connection, so pages still in the source's write-ahead log
  // are included, which a plain file copy would miss. The step count of -1 copies the whole
  // database in one call.
  sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
  sqlite3_backup_step(b, -1);
  sqlite3_backup_finish(b);
  sqlite3_close(from);
  sqlite3_close(to);
  return work;
}

// ----- the cart -----

CartState tenLineCart(LocalStore& db, int round) {
  auto product = [&](qint64 n) { return Product::fromRow(db.get("SELECT * FROM products WHERE id = ?", {id("p", n)})); };
  auto size = [&](qint64 n) { return ProductVariant::fromRow(db.get("SELECT * FROM product_variants WHERE id = ?", {id("v", n)})); };
  CartState cart;
  // Moves the cart through the shop so that successive sales touch different rows: round 1 gives
  // base 38, round 2 gives 75. The base stays within 1 to 40,000, so the highest product used
  // stays below kProducts.
  const qint64 base = 1 + (round * 37) % 40'000;
  for (int i = 0; i < 8; ++i) {
    qint64 pn = base + i * 7;
    // In round 1 the products are 38, 45, 52, 59, 66, 73, 80 and 87, and 80 becomes 81. With steps
    // of 7, moving one up by 1 cannot make it meet its neighbour.
    if (pn % 10 == 0) ++pn;  // every tenth product is weighed
    // An even number is the product's Small size. The deal below takes odd numbers, the Large
    // sizes, so no size appears in the cart twice.
    const ProductVariant v = size(pn * 2);
    cart.items.push_back(CartItem{newId(), product(pn), v, 1 + i % 3, std::nullopt, v.sellingPrice});
  }
  // Integer division rounds down to a multiple of ten, which is a weighed product: base 38 gives
  // p-30, and a base below 10 gives p-0. The line carries 750 grams and no piece quantity.
  const Product weighed = product((base / 10) * 10);
  cart.items.push_back(CartItem{newId(), weighed, std::nullopt, std::nullopt, 750, weighed.currentRatePerUnit.value_or(0)});
  // For base 38 these are v-77 and v-79, the Large sizes of products 38 and 39. One deal holds one
  // piece of the first and two of the second.
  const ProductVariant a = size(base * 2 + 1), b = size(base * 2 + 3);
  cart.deals.push_back(CartDeal{newId(), "deal-1", "Family deal", 900, 1,
                                {CartDealComponent{a.id, "Product", a.sizeLabel, a.sellingPrice, 1},
                                 CartDealComponent{b.id, "Product", b.sizeLabel, b.sellingPrice, 2}}});
  return cart;
}

// Stands in for a signed-in shop: the shop id is delivered at once and the session names the
// generated owner. Both overrides come before the first read, so the cart and the service are
// built with them. The cart pointer refers to an object reached through the container, so it must
// not be used after the Harness is gone.
struct Harness {
  state::ProviderContainer c;
  CartController* cart = nullptr;
  SaleService service;
  Harness() {
    c.overrideWith(currentShopIdProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                              [](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(kShop); }));
    AuthSession s;
    s.user.id = kUser;
    c.overrideWithValue(currentSessionProvider, std::optional<AuthSession>(s));
    cart = &c.read(cartProvider);
    service = c.read(saleServiceProvider);
  }
};

// Microseconds of CPU used by the calling thread: 2 s and 500 ns give 2,000,000.5. Time spent
// waiting, for instance on the disk, is not in it, so it can be well below the elapsed time the
// benchmark reports.
double threadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// An empty queue gives 0 instead of null, so a later delete of ids above this mark then clears the
// whole queue.
qint64 queueTop(LocalStore& db) { return db.get("SELECT COALESCE(MAX(id), 0) AS n FROM ps_crud").integer("n"); }

// `dayLog` false: the store without the triggers of the dashboard's day change log, to weigh them.
void completeSaleThroughStore(benchmark::State& state, bool dayLog) {
  // Each call starts from a new copy. The library may call a benchmark several times with growing
  // iteration counts, and sales from one call must not enlarge the shop for the next.
  setLocalStore(LocalStore::open(workingCopy(), appSchema()));
  LocalStore& db = localStore();
  if (!dayLog)
    for (const QString& name : dayChangeTriggerNames()) db.execute(QStringLiteral("DROP TRIGGER ") + name);
  db.execute("PRAGMA wal_checkpoint(TRUNCATE)");  // opening built the device-only indexes
  {
    Harness h;
    SaleRequest udhari{id("c", 7), std::nullopt, "udhari", 100, 0};
    // Earlier sales still waiting for upload (each queues 16 entries).
    for (int i = 0; i < state.range(0) / 16; ++i) {
      h.cart->setState(tenLineCart(db, 5000 + i));
      h.service.completeSale(udhari);
    }
    // Taken after the waiting sales are made, so the clean-up in the loop removes only what timed
    // sales add and keeps the backlog.
    const qint64 keep = queueTop(db);
    int round = 0;
    double threadUs = 0;
    for (auto _ : state) {
      state.PauseTiming();
      // Removes the previous round's entries from the queue. The sale rows themselves stay, so the
      // shop grows by one sale per round and receipt numbers keep rising.
      db.execute("DELETE FROM ps_crud WHERE id > ?", {keep});
      h.cart->setState(tenLineCart(db, ++round));
      state.ResumeTiming();
      const double c0 = threadCpuUs();
      benchmark::DoNotOptimize(h.service.completeSale(udhari));
      threadUs += threadCpuUs() - c0;
    }
    // The clean-up runs at the start of a round, so the last timed sale is still in the queue when
    // it is counted here.
    state.counters["queued"] = double(db.pendingUploadCount());
    // This thread's CPU alone: the store's background checkpoints run on a thread of their own.
    state.counters["thread_cpu_us"] = threadUs / double(state.iterations());
  }
  setLocalStore(nullptr);
}
void BM_CompleteSale_Store(benchmark::State& state) { completeSaleThroughStore(state, true); }
BENCHMARK(BM_CompleteSale_Store)->Arg(0)->Arg(1600)->Arg(8000)->Unit(benchmark::kMicrosecond);
void BM_CompleteSale_StoreWithoutDayLog(benchmark::State& state) { completeSaleThroughStore(state, false); }
BENCHMARK(BM_CompleteSale_StoreWithoutDayLog)->Arg(0)->Unit(benchmark::kMicrosecond);

// The day change log's triggers weighed turn about on one store, so a busy machine slows both
// sides alike: before each timed sale the triggers are dropped or made again and one untimed sale
// runs first (the changed schema makes the statements prepare again). This thread's CPU per sale.
void BM_CompleteSale_DayLogTurnAbout(benchmark::State& state) {
  setLocalStore(LocalStore::open(workingCopy(), appSchema()));
  LocalStore& db = localStore();
  db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
  {
    Harness h;
    SaleRequest udhari{id("c", 7), std::nullopt, "udhari", 100, 0};
    const qint64 keep = queueTop(db);
    int round = 0;
    double us[2] = {0, 0};
    int runs[2] = {0, 0};
    for (auto _ : state) {
      state.PauseTiming();
      // Alternates 0, 1, 0, 1, starting without the triggers. The same value is the index into us
      // and runs, so slot 0 is without the log and slot 1 with it.
      const int withLog = (runs[0] + runs[1]) % 2;
      // The triggers change in one transaction, so the sale that follows sees the whole set or
      // none of it.
      db.writeTransaction([&](SqlExecutor& tx) {
        if (withLog)
          for (const QString& sql : dayChangeLogStatements()) tx.execute(sql);
        else
          for (const QString& name : dayChangeTriggerNames()) tx.execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
      });
      h.cart->setState(tenLineCart(db, ++round));
      h.service.completeSale(udhari);
      // Clears the untimed sale's entries as well, so both sides start their timed sale with the
      // same queue length. Each iteration uses two rounds: the odd cart warms up and the even one
      // is timed.
      db.execute("DELETE FROM ps_crud WHERE id > ?", {keep});
      h.cart->setState(tenLineCart(db, ++round));
      state.ResumeTiming();
      const double c0 = threadCpuUs();
      benchmark::DoNotOptimize(h.service.completeSale(udhari));
      us[withLog] += threadCpuUs() - c0;
      ++runs[withLog];
    }
    // Both sides need a run, otherwise the averages would divide by zero. A ratio above 1 is the
    // cost of the log: 900 with it against 750 without gives 1.2.
    if (runs[0] && runs[1]) {
      state.counters["with_log_us"] = us[1] / runs[1];
      state.counters["without_us"] = us[0] / runs[0];
      state.counters["ratio"] = (us[1] / runs[1]) / (us[0] / runs[0]);
    }
  }
  setLocalStore(nullptr);
}
// The fixed count of 600 gives 300 timed sales to each side. The library's own time mixes both, so
// the comparison is in the counters.
BENCHMARK(BM_CompleteSale_DayLogTurnAbout)->Unit(benchmark::kMicrosecond)->Iterations(600);

// The stock check's read of what queued sales have used, alone.
void BM_PendingStockUse(benchmark::State& state) {
  setLocalStore(LocalStore::open(workingCopy(), appSchema()));
  LocalStore& db = localStore();
  db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
  {
    Harness h;
    for (int i = 0; i < state.range(0) / 16; ++i) {
      h.cart->setState(tenLineCart(db, 5000 + i));
      h.service.completeSale(SaleRequest{});
    }
    // The cart is round 1. The 100 queued sales of argument 1600 share none of its sizes, while
    // the 500 of argument 8000 wrap round to the low products and do meet some, such as v-162.
    const CartState cart = tenLineCart(db, 1);
    QStringList sizes, products;
    const StockUsage use = cartStockUsage(cart);
    // The first two characters of a key tell sizes from products and are cut off to leave the id:
    // "v:v-76" puts "v-76" into sizes. The conditional picks the list that is appended to.
    for (const auto& [key, amount] : use.entries()) (key.startsWith("v:") ? sizes : products) << key.mid(2);
    // This only reads and leaves the queue as it was, so no pause or clean-up is needed between
    // iterations.
    for (auto _ : state) benchmark::DoNotOptimize(pendingStockUse(db, kShop, sizes, products));
  }
  setLocalStore(nullptr);
}
BENCHMARK(BM_PendingStockUse)->Arg(1600)->Arg(8000)->Unit(benchmark::kMicrosecond);

// The same rows, written with prepared statements on a bare handle.
void BM_CompleteSale_Bare(benchmark::State& state) {
  const QString path = workingCopy();
  CartState cart;
  {
    // The store is needed only to read the cart. It closes at the end of this block, before the
    // bare handle opens the same file.
    auto store = LocalStore::open(path, appSchema());
    cart = tenLineCart(*store, 1);
  }
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  // In WAL mode, synchronous=NORMAL syncs at checkpoints rather than at each commit. The setting
  // belongs to the connection, so it has to be made on this handle; the checkpoint then starts the
  // run with an empty log.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  auto prepare = [&](const char* sql) {
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
    return s;
  };
  // Looks at current and archived sales so that a number is not used twice, and gives 1 when there
  // are none. Both halves use ?1, so the shop is bound once.
  sqlite3_stmt* next = prepare("SELECT COALESCE(MAX(n), 0) + 1 FROM (SELECT MAX(receipt_number) AS n FROM sales WHERE shop_id = ?1 "
                               "UNION ALL SELECT MAX(receipt_number) FROM archived_sales WHERE shop_id = ?1)");
  sqlite3_stmt* sale = prepare("INSERT INTO sales (id, shop_id, salesperson_id, customer_id, receipt_number, subtotal, "
                               "discount_amount, tax_amount, total_amount, amount_paid, payment_method, is_return, sold_at, "
                               "client_generated_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?, ?, 'udhari', 0, ?, ?, ?, ?)");
  // Discount and tax are literal zeros and take no parameter, so parameter numbers fall behind
  // column positions after rate_at_sale: line_total is 13, cost_price_snapshot 14 and created_at
  // 15.
  sqlite3_stmt* item = prepare("INSERT INTO sale_items (id, shop_id, sale_id, sale_deal_id, product_variant_id, product_id, "
                               "product_name_snapshot, variant_label_snapshot, quantity, quantity_grams, unit_price, rate_at_sale, "
                               "line_discount, tax_amount, line_total, cost_price_snapshot, created_at) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?)");
  sqlite3_stmt* deal = prepare("INSERT INTO sale_deals (id, shop_id, sale_id, deal_id, deal_name_snapshot, quantity, unit_price, "
                               "line_total, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  sqlite3_stmt* account = prepare("SELECT id FROM credit_accounts WHERE shop_id = ? AND counterparty_type = 'customer' AND "
                                  "counterparty_id = ? LIMIT 1");
  sqlite3_stmt* ledger = prepare("INSERT INTO credit_transactions (id, shop_id, credit_account_id, transaction_type, amount, "
                                 "sale_id, description, recorded_by_user_id, occurred_at, created_at) "
                                 "VALUES (?, ?, ?, 'debit', ?, ?, ?, ?, ?, ?)");
  sqlite3_stmt* balance = prepare("UPDATE credit_accounts SET current_balance = current_balance + ?, last_activity_at = ? WHERE id = ?");
  // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the UTF-8 bytes are freed when
  // this lambda returns.
  auto text = [](sqlite3_stmt* s, int i, const QString& v) {
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
  };
  // The reset makes the statement ready for new values but keeps the old bindings. Callers
  // therefore bind each parameter again, nulls included, or a value from the previous line would
  // be written once more.
  auto run = [&](sqlite3_stmt* s) {
    check(sqlite3_step(s), db);
    sqlite3_reset(s);
  };
  const QString shop = kShop, customer = id("c", 7), now = QStringLiteral("2025-03-01T09:15:02.123Z");
  for (auto _ : state) {
    // Takes the write lock at the start, so the receipt number read next cannot be used by another
    // writer before this sale is stored.
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    text(next, 1, shop);
    check(sqlite3_step(next), db);
    // The column has to be read before the reset, which ends the current row.
    const qint64 receipt = sqlite3_column_int64(next, 0);
    sqlite3_reset(next);
    const QString saleId = newId();
    text(sale, 1, saleId); text(sale, 2, shop); text(sale, 3, kUser); text(sale, 4, customer);
    sqlite3_bind_int64(sale, 5, receipt); sqlite3_bind_double(sale, 6, 5000); sqlite3_bind_double(sale, 7, 5000);
    sqlite3_bind_double(sale, 8, 100); text(sale, 9, now); text(sale, 10, saleId); text(sale, 11, now); text(sale, 12, now);
    run(sale);
    for (const auto& i : cart.items) {
      text(item, 1, newId()); text(item, 2, shop); text(item, 3, saleId); sqlite3_bind_null(item, 4);
      if (i.variant) text(item, 5, i.variant->id); else sqlite3_bind_null(item, 5);
      if (i.product.isWeighed) text(item, 6, i.product.id); else sqlite3_bind_null(item, 6);
      text(item, 7, i.product.name);
      if (i.variant) text(item, 8, i.variant->sizeLabel); else sqlite3_bind_null(item, 8);
      if (i.quantity) sqlite3_bind_int64(item, 9, *i.quantity); else sqlite3_bind_null(item, 9);
      if (i.quantityGrams) sqlite3_bind_int64(item, 10, *i.quantityGrams); else sqlite3_bind_null(item, 10);
      // A weighed line stores its price as rate_at_sale (12) and leaves unit_price (11) null; a
      // piece line does the reverse.
      sqlite3_bind_double(item, i.product.isWeighed ? 12 : 11, i.unitPrice);
      sqlite3_bind_null(item, i.product.isWeighed ? 11 : 12);
      sqlite3_bind_double(item, 13, i.lineTotal()); sqlite3_bind_null(item, 14); text(item, 15, now);
      run(item);
    }
    for (const auto& d : cart.deals) {
      // The deal's row id is also written as sale_deal_id on its component lines, which ties them
      // together; ordinary lines have null there.
      const QString block = newId();
      text(deal, 1, block); text(deal, 2, shop); text(deal, 3, saleId); text(deal, 4, d.dealId); text(deal, 5, d.name);
      sqlite3_bind_int64(deal, 6, d.quantity); sqlite3_bind_double(deal, 7, d.price); sqlite3_bind_double(deal, 8, d.lineTotal());
      text(deal, 9, now);
      run(deal);
      for (const auto& c : d.components) {
        text(item, 1, newId()); text(item, 2, shop); text(item, 3, saleId); text(item, 4, block); text(item, 5, c.variantId);
        sqlite3_bind_null(item, 6); text(item, 7, c.productName); text(item, 8, c.variantLabel.value_or(QString()));
        // Pieces are the number of deals times the pieces in one deal: 1 x 2 = 2 for the second
        // component.
        sqlite3_bind_int64(item, 9, d.quantity * c.qty); sqlite3_bind_null(item, 10); sqlite3_bind_double(item, 11, 300);
        sqlite3_bind_double(item, 12, c.sellingPrice); sqlite3_bind_double(item, 13, 300); sqlite3_bind_null(item, 14);
        text(item, 15, now);
        run(item);
      }
    }
    text(account, 1, shop); text(account, 2, customer);
    check(sqlite3_step(account), db);
    // Copies the id into a QString before the reset, since the text pointer belongs to the
    // statement and does not outlive the row.
    const QString accountId = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(account, 0)));
    sqlite3_reset(account);
    // The debt is the total less what was paid, 5000 - 100 = 4900. The balance update below adds
    // the same amount, so ledger and balance move together within the transaction.
    text(ledger, 1, newId()); text(ledger, 2, shop); text(ledger, 3, accountId); sqlite3_bind_double(ledger, 4, 4900);
    text(ledger, 5, saleId); text(ledger, 6, QStringLiteral("Sale #%1").arg(receipt)); text(ledger, 7, kUser);
    text(ledger, 8, now); text(ledger, 9, now);
    run(ledger);
    sqlite3_bind_double(balance, 1, 4900); text(balance, 2, now); text(balance, 3, accountId);
    run(balance);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  // Statements are finalized first, because sqlite3_close refuses to close a connection that still
  // has some open.
  for (sqlite3_stmt* s : {next, sale, item, deal, account, ledger, balance}) sqlite3_finalize(s);
  sqlite3_close(db);
}
BENCHMARK(BM_CompleteSale_Bare)->Unit(benchmark::kMicrosecond);

}  // namespace
