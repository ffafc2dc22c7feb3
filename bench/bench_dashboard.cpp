// The dashboard's queries on a generated large shop: 50,000 products with 100,000 sizes (about
// 3,000 of them at or below their low-stock level), 1,000,000 sale lines over two years with a
// refund every 40 sales. Each provider's statement runs through the local store with the record
// the provider makes, and the same SQL on a bare sqlite3 handle beside it; a last benchmark
// commits a sale while every dashboard provider is alive in a container. Before timing, the
// plans are checked: the metrics take the day's sales through (shop_id, sold_at) and their lines
// through sale_id, and the top sellers the (shop_id, created_at) index.
//
// The shop is generated once into the file ZANVO_BENCH_DB (default: bench-dashboard.db beside
// the program, that is in the build folder) and reused; ZANVO_BENCH_REGENERATE=1 builds it again.
#include "core/periods/ReportPeriods.h"
#include "data/dashboard/DashboardPeriod.h"
#include "data/dashboard/DashboardQueries.h"
#include "data/models/TopSeller.h"
#include "data/repositories/TopSellersRepository.h"
#include "data/session/Clock.h"
#include "data/session/Session.h"
#include "data/store/AppSchema.h"
#include "data/store/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

using namespace zanvo;

namespace {

const QString kShop = QStringLiteral("11111111-2222-4333-8444-555555555555");
constexpr int kProducts = 50'000;
constexpr int kSaleLines = 1'000'000;
constexpr int kLinesPerSale = 4;
constexpr int kRefundEvery = 40;

QString benchPath() {
  const QString chosen = qEnvironmentVariable("ZANVO_BENCH_DB");
  if (!chosen.isEmpty()) return chosen;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-dashboard.db"));
}

class Stmt {
public:
  Stmt(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "prepare failed: %s\n%s\n", sqlite3_errmsg(db), sql);
      std::abort();
    }
  }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt& text(int i, const QString& v) {
    const QByteArray b = v.toUtf8();
    sqlite3_bind_text(s_, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& integer(int i, qint64 v) { sqlite3_bind_int64(s_, i, v); return *this; }
  Stmt& real(int i, double v) { sqlite3_bind_double(s_, i, v); return *this; }
  Stmt& null(int i) { sqlite3_bind_null(s_, i); return *this; }
  void run() {
    if (sqlite3_step(s_) != SQLITE_DONE) {
      std::fprintf(stderr, "step failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(s_)));
      std::abort();
    }
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
private:
  sqlite3_stmt* s_ = nullptr;
};

QString idFor(const char* kind, qint64 n) { return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n); }

void generate(const QString& path) {
  for (const QString& f : {path, path + "-wal", path + "-shm"}) QFile::remove(f);
  auto store = LocalStore::open(path, appSchema());
  sqlite3* db = store->handle();
  QRandomGenerator r(20251215);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QString created = isoTimestamp(now.addYears(-2));
  store->applyDownloaded([&](SqlExecutor&) {
    Stmt prod(db, "INSERT INTO products (id, shop_id, name, is_weighed, weighed_unit, current_stock_grams, "
                  "low_stock_threshold_grams, is_active, track_stock, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1, ?)");
    Stmt size(db, "INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, cost_price, "
                  "stock_quantity, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)");
    for (int p = 0; p < kProducts; ++p) {
      const bool weighed = p % 10 == 0;
      prod.text(1, idFor("prod", p)).text(2, kShop).text(3, QStringLiteral("Product %1").arg(p)).integer(4, weighed);
      if (weighed) prod.text(5, "kg").integer(6, r.bounded(50'000)).integer(7, 1000);
      else prod.null(5).null(6).null(7);
      prod.text(8, created).run();
      for (int s = 0; s < 2; ++s) {
        const double price = 50 + r.bounded(2000);
        size.text(1, idFor("size", qint64(p) * 2 + s)).text(2, kShop).text(3, idFor("prod", p))
            .text(4, s == 0 ? "Small" : "Large").real(5, price).real(6, price * 0.8).integer(7, r.bounded(200))
            .text(8, created).run();
      }
    }
    Stmt sale(db, "INSERT INTO sales (id, shop_id, receipt_number, subtotal, total_amount, payment_method, is_return, "
                  "original_sale_id, sold_at, created_at) VALUES (?, ?, ?, ?, ?, 'cash', ?, ?, ?, ?)");
    Stmt line(db, "INSERT INTO sale_items (id, shop_id, sale_id, product_variant_id, product_name_snapshot, "
                  "variant_label_snapshot, quantity, unit_price, line_total, cost_price_snapshot, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const int sales = kSaleLines / kLinesPerSale;
    const qint64 span = 2LL * 365 * 86400;
    for (int s = 0; s < sales; ++s) {
      const QDateTime at = now.addSecs(-span + span * s / sales);
      const QString when = isoTimestamp(at);
      const bool refund = s % kRefundEvery == kRefundEvery - 1;
      double total = 0;
      for (int l = 0; l < kLinesPerSale; ++l) {
        const int p = int(r.bounded(kProducts) * r.generateDouble() * r.generateDouble());
        const int qty = 1 + int(r.bounded(3));
        const double price = 50 + (p % 2000);
        total += qty * price;
        line.text(1, idFor("line", qint64(s) * kLinesPerSale + l)).text(2, kShop).text(3, idFor("sale", s))
            .text(4, idFor("size", qint64(p) * 2 + (l & 1))).text(5, QStringLiteral("Product %1").arg(p))
            .text(6, (l & 1) ? "Large" : "Small").integer(7, qty).real(8, price).real(9, qty * price);
        if (l == 3) line.null(10); else line.real(10, price * 0.8);
        line.text(11, when).run();
      }
      // A refund of the sale made about five days before it.
      sale.text(1, idFor("sale", s)).text(2, kShop).integer(3, s + 1).real(4, total).real(5, total).integer(6, refund);
      if (refund) sale.text(7, idFor("sale", std::max(0, s - 5 * 342))); else sale.null(7);
      sale.text(8, when).text(9, when).run();
    }
  });
}

bool upToDate(const QString& path) {
  if (qEnvironmentVariableIntValue("ZANVO_BENCH_REGENERATE") == 1 || !QFile::exists(path)) return false;
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sale_items", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      ok = sqlite3_column_int64(s, 0) >= kSaleLines;
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return ok;
}

struct Shop {
  LocalStore* store = nullptr;
  sqlite3* bare = nullptr;
};

Shop& shop() {
  static Shop s = [] {
    const QString path = benchPath();
    if (!upToDate(path)) {
      std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
      generate(path);
    }
    auto store = LocalStore::open(path, appSchema());
    Shop sh;
    sh.store = store.get();
    setLocalStore(std::move(store));
    sqlite3_open_v2(path.toUtf8().constData(), &sh.bare, SQLITE_OPEN_READONLY, nullptr);
    return sh;
  }();
  return s;
}

int64_t bareRun(const SqlStatement& st) {
  sqlite3* db = shop().bare;
  sqlite3_stmt* s = nullptr;
  const QByteArray utf8 = st.sql.toUtf8();
  if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "bare prepare failed: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  for (int i = 0; i < st.args.size(); ++i) {
    const QByteArray t = st.args[i].toString().toUtf8();
    sqlite3_bind_text(s, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
  }
  int64_t rows = 0;
  const int cols = sqlite3_column_count(s);
  while (sqlite3_step(s) == SQLITE_ROW) {
    for (int c = 0; c < cols; ++c) benchmark::DoNotOptimize(sqlite3_column_value(s, c));
    ++rows;
  }
  sqlite3_finalize(s);
  return rows;
}

QString planOf(const SqlStatement& st) {
  QStringList steps;
  for (const Row& r : shop().store->getAll(QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql, st.args))
    steps << r.text(QStringLiteral("detail"));
  return steps.join(QStringLiteral(" | "));
}

// Refuses to time a statement whose plan lost its index.
bool planHas(benchmark::State& state, const SqlStatement& st, const QStringList& parts) {
  const QString plan = planOf(st);
  for (const QString& p : parts) {
    if (!plan.contains(p)) {
      state.SkipWithError(qPrintable(QStringLiteral("plan lost \"%1\": %2").arg(p, plan)));
      return false;
    }
  }
  return true;
}

DayRange lastDays(int n) {
  const QDate today = QDate::currentDate();
  return DayRange{ymd(today.addDays(-(n - 1))), ymd(today)};
}

const QStringList kMetricsPlan{QStringLiteral("sales_shop_id_sold_at"), QStringLiteral("sale_items_sale_id")};

template <class Make>
void storeRun(benchmark::State& state, const SqlStatement& st, Make make) {
  auto& db = *shop().store;
  size_t n = 0;
  for (auto _ : state) {
    auto value = make(db.getAll(st.sql, st.args));
    benchmark::DoNotOptimize(value);
    n = 1;
  }
  state.counters["rows"] = double(n);
}

TodayMetrics metricsOf(const Rows& rows) { return rows.empty() ? TodayMetrics{} : TodayMetrics::fromRow(rows.front()); }

// ----- the metrics -----

void BM_TodayMetrics_Store(benchmark::State& state) {
  const SqlStatement st = todayMetricsSql(kShop);
  if (!planHas(state, st, kMetricsPlan)) return;
  storeRun(state, st, &metricsOf);
}
BENCHMARK(BM_TodayMetrics_Store)->Unit(benchmark::kMillisecond);
void BM_TodayMetrics_Bare(benchmark::State& state) {
  const SqlStatement st = todayMetricsSql(kShop);
  for (auto _ : state) benchmark::DoNotOptimize(bareRun(st));
}
BENCHMARK(BM_TodayMetrics_Bare)->Unit(benchmark::kMillisecond);

// The longest preset: this month (at most 31 days); 7 days and yesterday are shorter.
void BM_MonthMetrics_Store(benchmark::State& state) {
  const SqlStatement st = metricsForRangeSql(kShop, lastDays(31));
  if (!planHas(state, st, kMetricsPlan)) return;
  storeRun(state, st, &metricsOf);
}
BENCHMARK(BM_MonthMetrics_Store)->Unit(benchmark::kMillisecond);
void BM_MonthMetrics_Bare(benchmark::State& state) {
  const SqlStatement st = metricsForRangeSql(kShop, lastDays(31));
  for (auto _ : state) benchmark::DoNotOptimize(bareRun(st));
}
BENCHMARK(BM_MonthMetrics_Bare)->Unit(benchmark::kMillisecond);

void BM_WeekMetrics_Store(benchmark::State& state) {
  const SqlStatement st = metricsForRangeSql(kShop, lastDays(7));
  if (!planHas(state, st, kMetricsPlan)) return;
  storeRun(state, st, &metricsOf);
}
BENCHMARK(BM_WeekMetrics_Store)->Unit(benchmark::kMillisecond);
void BM_WeekMetrics_Bare(benchmark::State& state) {
  const SqlStatement st = metricsForRangeSql(kShop, lastDays(7));
  for (auto _ : state) benchmark::DoNotOptimize(bareRun(st));
}
BENCHMARK(BM_WeekMetrics_Bare)->Unit(benchmark::kMillisecond);

// ----- the lists -----

void BM_RecentSales_Store(benchmark::State& state) {
  const SqlStatement st = recentSalesSql(kShop);
  if (!planHas(state, st, {QStringLiteral("sales_shop_id_sold_at")})) return;
  storeRun(state, st, &rowsAs<RecentSale>);
}
BENCHMARK(BM_RecentSales_Store)->Unit(benchmark::kMillisecond);
void BM_RecentSales_Bare(benchmark::State& state) {
  const SqlStatement st = recentSalesSql(kShop);
  for (auto _ : state) benchmark::DoNotOptimize(bareRun(st));
}
BENCHMARK(BM_RecentSales_Bare)->Unit(benchmark::kMillisecond);

void BM_TopSellers_Store(benchmark::State& state) {
  const SqlStatement st{topSellersSql(), {kShop}};
  if (!planHas(state, st, {QStringLiteral("USING INDEX sale_items_shop_id_created_at")})) return;
  storeRun(state, st, &rowsAs<TopSeller>);
}
BENCHMARK(BM_TopSellers_Store)->Unit(benchmark::kMillisecond);
void BM_TopSellers_Bare(benchmark::State& state) {
  const SqlStatement st{topSellersSql(), {kShop}};
  for (auto _ : state) benchmark::DoNotOptimize(bareRun(st));
}
BENCHMARK(BM_TopSellers_Bare)->Unit(benchmark::kMillisecond);

void BM_LowStock_Store(benchmark::State& state) {
  const SqlStatement st = lowStockSql(kShop);
  size_t n = 0;
  for (auto _ : state) {
    auto items = rowsAs<LowStockItem>(shop().store->getAll(st.sql, st.args));
    n = items.size();
    benchmark::DoNotOptimize(items);
  }
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_LowStock_Store)->Unit(benchmark::kMillisecond);
void BM_LowStock_Bare(benchmark::State& state) {
  const SqlStatement st = lowStockSql(kShop);
  int64_t n = 0;
  for (auto _ : state) n = bareRun(st);
  state.counters["rows"] = double(n);
}
BENCHMARK(BM_LowStock_Bare)->Unit(benchmark::kMillisecond);

// ----- a sale with the dashboard alive -----

// One sale of four lines committed on the UI thread, rolled back afterwards so each iteration
// meets the same shop.
void commitSale(benchmark::State& state, int n) {
  auto& db = *shop().store;
  const QString id = QStringLiteral("bench-sale-%1").arg(n);
  const QString when = nowTimestamp();
  db.writeTransaction([&](SqlExecutor& tx) {
    tx.execute("INSERT INTO sales (id, shop_id, receipt_number, total_amount, is_return, sold_at) VALUES (?, ?, ?, 400, 0, ?)",
               {id, kShop, 10'000'000 + n, when});
    for (int l = 0; l < 4; ++l)
      tx.execute("INSERT INTO sale_items (id, shop_id, sale_id, product_variant_id, quantity, line_total, created_at) "
                 "VALUES (?, ?, ?, ?, 1, 100, ?)",
                 {id + QString::number(l), kShop, id, idFor("size", l), when});
    tx.execute("UPDATE product_variants SET stock_quantity = stock_quantity - 1 WHERE id = ?", {idFor("size", 0)});
  });
  QCoreApplication::processEvents();  // what the UI thread does after the commit
  state.PauseTiming();
  db.writeTransaction([&](SqlExecutor& tx) {
    tx.execute("DELETE FROM sale_items WHERE sale_id = ?", {id});
    tx.execute("DELETE FROM sales WHERE id = ?", {id});
    tx.execute("UPDATE product_variants SET stock_quantity = stock_quantity + 1 WHERE id = ?", {idFor("size", 0)});
    tx.execute("DELETE FROM ps_crud");
  });
  QCoreApplication::processEvents();
  state.ResumeTiming();
}

// The same sale with nothing watching: the UI thread's time to compare against.
void BM_SaleCommitAlone(benchmark::State& state) {
  shop();
  int n = 0;
  for (auto _ : state) commitSale(state, 1000 + ++n);
}
BENCHMARK(BM_SaleCommitAlone)->Unit(benchmark::kMillisecond)->Iterations(20);

// The sale while the dashboard's providers (today, the week, recent sales, top sellers, running
// out) watch the store: the UI thread's part (the commit, the watches on the UI thread, handing
// jobs to the read worker and applying what it already answered). CPU is the UI thread's.
void BM_SaleCommitWithDashboardAlive(benchmark::State& state) {
  shop();
  state::ProviderContainer c;
  c.overrideWith(currentShopIdProvider,
                 std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                     [](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(kShop); }));
  int deliveries = 0;
  std::vector<state::Subscription> subs;
  subs.push_back(c.listen(todayMetricsProvider, [&] { ++deliveries; }));
  subs.push_back(c.listen(metricsForRangeProvider(lastDays(7)), [&] { ++deliveries; }));
  subs.push_back(c.listen(recentSalesProvider, [&] { ++deliveries; }));
  subs.push_back(c.listen(topSellersProvider, [&] { ++deliveries; }));
  subs.push_back(c.listen(lowStockItemsProvider, [&] { ++deliveries; }));
  QCoreApplication::processEvents();
  int n = 0;
  for (auto _ : state) commitSale(state, ++n);
  state.counters["deliveries"] = double(deliveries);
}
BENCHMARK(BM_SaleCommitWithDashboardAlive)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Asia/Karachi");  // the shop's days, whatever the machine's zone
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setLocalStore(nullptr);
  return 0;
}
