// The dashboard's queries on the large shop of bench/support/LargeShop.h (50,000 products with
// 100,000 sizes, about 3,000 of them at or below their low-stock level; 1,000,000 sale lines
// over two years). Each provider's statement runs through the local store with the record the
// provider makes, and the same SQL on a bare sqlite3 handle beside it; a last benchmark commits
// a sale while every dashboard provider is alive in a container. The month is also timed as its
// provider computes it, from per-day sums: cold, with one day moved, and after a sale through the
// provider until it delivers, each against the whole-month statement. Before timing, the plans are
// checked: the metrics take the period's sales through (shop_id, sold_at) and their lines
// through sale_id, and the top sellers the (shop_id, created_at) index.
//
// The shop's data ends on 31 October 2026 and the program's clock is fixed there, so "this
// month" is a full 31 days. Statements that ask SQLite for today ('now') get that instant in
// its place: the same statement and plan on the shop's last day.
#include "core/periods/ReportPeriods.h"
#include "data/dashboard/DashboardPeriod.h"
#include "data/dashboard/DashboardQueries.h"
#include "data/dashboard/DaySums.h"
#include "data/dashboard/TopSeller.h"
#include "data/dashboard/TopSellerQueries.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/AppSchema.h"
#include "data/shared/DayChangeLog.h"
#include "data/shared/Store.h"
#include "support/LargeShop.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

using namespace zanvo;

namespace {

using bench::kLargeShopId;
const QString& kShop = kLargeShopId;

QString idFor(const char* kind, qint64 n) { return bench::largeShopId(kind, n); }

struct Shop {
  LocalStore* store = nullptr;
  sqlite3* bare = nullptr;
};

Shop& shop() {
  static Shop s = [] {
    const QString path = bench::ensureLargeShop();
    auto store = LocalStore::open(path, appSchema());
    Shop sh;
    sh.store = store.get();
    setLocalStore(std::move(store));
    sqlite3_open_v2(path.toUtf8().constData(), &sh.bare, SQLITE_OPEN_READONLY, nullptr);
    return sh;
  }();
  return s;
}

// SQLite's own clock pinned to the shop's last day: the statement and its plan stay the same.
SqlStatement onShopDay(SqlStatement st) {
  const QString at = bench::largeShopNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  st.sql.replace(QStringLiteral("'now'"), QLatin1Char('\'') + at + QLatin1Char('\''));
  return st;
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

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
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
  const QDate today = bench::largeShopNow().toLocalTime().date();
  return DayRange{ymd(today.addDays(-(n - 1))), ymd(today)};
}

const QStringList kMetricsPlan{QStringLiteral("sales_shop_id_sold_at (shop_id=? AND sold_at>? AND sold_at<?)"),
                               QStringLiteral("SEARCH si USING INDEX sale_items_sale_id (sale_id=?)")};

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

// One sale of four lines today, and taking it away again (each its own transaction).
void writeSale(int n) {
  const QString id = QStringLiteral("bench-sale-%1").arg(n);
  const QString when = nowTimestamp();
  shop().store->writeTransaction([&](SqlExecutor& tx) {
    tx.execute("INSERT INTO sales (id, shop_id, receipt_number, total_amount, is_return, sold_at) VALUES (?, ?, ?, 400, 0, ?)",
               {id, kShop, 10'000'000 + n, when});
    for (int l = 0; l < 4; ++l)
      tx.execute("INSERT INTO sale_items (id, shop_id, sale_id, product_variant_id, quantity, line_total, created_at) "
                 "VALUES (?, ?, ?, ?, 1, 100, ?)",
                 {id + QString::number(l), kShop, id, idFor("size", l), when});
    tx.execute("UPDATE product_variants SET stock_quantity = stock_quantity - 1 WHERE id = ?", {idFor("size", 0)});
  });
}
void removeSale(int n) {
  const QString id = QStringLiteral("bench-sale-%1").arg(n);
  shop().store->writeTransaction([&](SqlExecutor& tx) {
    tx.execute("DELETE FROM sale_items WHERE sale_id = ?", {id});
    tx.execute("DELETE FROM sales WHERE id = ?", {id});
    tx.execute("UPDATE product_variants SET stock_quantity = stock_quantity + 1 WHERE id = ?", {idFor("size", 0)});
    tx.execute("DELETE FROM ps_crud");
  });
}

// ----- the metrics -----

// Turn about, so a busy machine slows both alike: through the store with the provider's record,
// and the same SQL on a bare handle. Wall time and this thread's CPU time.
void metricsTurnAbout(benchmark::State& state, const SqlStatement& st) {
  if (!planHas(state, st, kMetricsPlan)) return;
  auto& db = *shop().store;
  double storeMs = 0, bareMs = 0, storeCpuMs = 0, bareCpuMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadCpuMs();
    benchmark::DoNotOptimize(metricsOf(db.getAll(st.sql, st.args)));
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = threadCpuMs();
    benchmark::DoNotOptimize(bareRun(st));
    const auto t2 = std::chrono::steady_clock::now();
    const double c2 = threadCpuMs();
    storeMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    bareMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    storeCpuMs += c1 - c0;
    bareCpuMs += c2 - c1;
  }
  const double n = double(state.iterations());
  state.counters["store_ms"] = storeMs / n;
  state.counters["bare_ms"] = bareMs / n;
  state.counters["ratio"] = bareMs > 0 ? storeMs / bareMs : 0;
  state.counters["store_cpu_ms"] = storeCpuMs / n;
  state.counters["bare_cpu_ms"] = bareCpuMs / n;
}

// Today as todayMetricsProvider asks for it (SQLite's day, pinned to the shop's last day).
void BM_TodayMetrics_StoreOverBare(benchmark::State& state) { metricsTurnAbout(state, onShopDay(todayMetricsSql(kShop))); }
BENCHMARK(BM_TodayMetrics_StoreOverBare)->Unit(benchmark::kMillisecond);

void BM_WeekMetrics_StoreOverBare(benchmark::State& state) { metricsTurnAbout(state, metricsForRangeSql(kShop, lastDays(7))); }
BENCHMARK(BM_WeekMetrics_StoreOverBare)->Unit(benchmark::kMillisecond);

// The longest preset: this month, the full 31 days of October.
void BM_MonthMetrics_StoreOverBare(benchmark::State& state) {
  metricsTurnAbout(state, metricsForRangeSql(kShop, lastDays(31)));
}
BENCHMARK(BM_MonthMetrics_StoreOverBare)->Unit(benchmark::kMillisecond)->MinTime(2);

// The month as its provider computes it, from per-day sums (DaySumsCache), turn about with the
// whole-month statement on a bare handle. Cold: a new cache each time, so all 31 days are
// computed. One day moved: a sale of today committed first (untimed), so the log names one day.
void monthFromDays(benchmark::State& state, bool cold) {
  if (!planHas(state, metricsForRangeSql(kShop, lastDays(1)), kMetricsPlan)) return;
  // The rows written since the last run are read from their rowid on, never through the shop's
  // indexes (which would read all of its sales or lines).
  for (const QString& sql : {newSaleDaysSql(), newLineDaysSql()}) {
    const QString plan = planOf({sql, {kShop, 0}});
    bool lost = false;
    for (const char* part : {"SEARCH x USING INDEX", "SEARCH x USING COVERING INDEX", "SCAN x", "SEARCH si USING INDEX",
                             "SEARCH si USING COVERING INDEX", "SCAN si"})
      lost = lost || plan.contains(QLatin1String(part));
    if (lost) {
      state.SkipWithError(qPrintable(QStringLiteral("rows written not read by rowid: ") + plan));
      return;
    }
  }
  const DayRange month = lastDays(31);
  const QDate first = QDate::fromString(month.fromDay, Qt::ISODate), last = QDate::fromString(month.toDay, Qt::ISODate);
  const SqlStatement whole = metricsForRangeSql(kShop, month);
  auto& db = *shop().store;
  DaySumsCache warm;
  db.readTransaction([&](SqlExecutor& tx) { warm.metrics(tx, kShop, first, last); });
  double storeMs = 0, bareMs = 0, storeCpuMs = 0;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!cold) writeSale(5000 + ++n);
    state.ResumeTiming();
    DaySumsCache fresh;
    DaySumsCache& cache = cold ? fresh : warm;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadCpuMs();
    db.readTransaction([&](SqlExecutor& tx) { benchmark::DoNotOptimize(cache.metrics(tx, kShop, first, last)); });
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = threadCpuMs();
    benchmark::DoNotOptimize(bareRun(whole));
    const auto t2 = std::chrono::steady_clock::now();
    storeMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    bareMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    storeCpuMs += c1 - c0;
    state.PauseTiming();
    if (!cold) {
      // Taking the newest lines away marks every day (their rowids go to the next lines): the
      // cache is brought up to date untimed, so each timed run sees only the next sale.
      removeSale(5000 + n);
      db.readTransaction([&](SqlExecutor& tx) { warm.metrics(tx, kShop, first, last); });
    }
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  const double iters = double(state.iterations());
  state.counters["days_ms"] = storeMs / iters;
  state.counters["days_cpu_ms"] = storeCpuMs / iters;
  state.counters["whole_bare_ms"] = bareMs / iters;
}
void BM_MonthMetrics_DaysCold(benchmark::State& state) { monthFromDays(state, true); }
BENCHMARK(BM_MonthMetrics_DaysCold)->Unit(benchmark::kMillisecond)->MinTime(2);
void BM_MonthMetrics_DaysOneMoved(benchmark::State& state) { monthFromDays(state, false); }
BENCHMARK(BM_MonthMetrics_DaysOneMoved)->Unit(benchmark::kMillisecond)->Iterations(30);

// The realistic case: this month's provider alive, one sale of today committed, and the time
// until the provider has delivered the month again (its job queued on the read worker, the
// sale's day recomputed there, the value applied on the UI thread), against the whole-month
// statement on a bare handle right after. The sale is taken away again untimed.
void BM_MonthMetrics_AfterSale(benchmark::State& state) {
  shop();
  state::ProviderContainer c;
  c.overrideWith(currentShopIdProvider,
                 std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                     [](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(kShop); }));
  const DayRange month = lastDays(31);
  const auto member = metricsForRangeProvider(month);
  int deliveries = 0;
  auto sub = c.listen(member, [&] { ++deliveries; });
  auto awaitDelivery = [&](int seen) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (deliveries == seen && std::chrono::steady_clock::now() < until)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return deliveries > seen;
  };
  if (!c.read(member).hasValue() && !awaitDelivery(0)) {
    state.SkipWithError("no first value");
    return;
  }
  const SqlStatement whole = metricsForRangeSql(kShop, month);
  double commitMs = 0, rerunMs = 0, bareMs = 0;
  int n = 0;
  for (auto _ : state) {
    const int seen = deliveries;
    const auto t0 = std::chrono::steady_clock::now();
    writeSale(7000 + ++n);
    const auto t1 = std::chrono::steady_clock::now();
    if (!awaitDelivery(seen)) {
      state.SkipWithError("no value after the sale");
      return;
    }
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bareRun(whole));
    const auto t3 = std::chrono::steady_clock::now();
    commitMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    rerunMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    bareMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
    // The figure after the sale is the whole month's, to the cent.
    if (n == 1 && std::abs(c.read(member).value().revenue - metricsOf(shop().store->getAll(whole.sql, whole.args)).revenue) > 0.005) {
      state.SkipWithError("the month from its days differs from the whole-month statement");
      return;
    }
    state.PauseTiming();
    const int before = deliveries;
    removeSale(7000 + n);
    awaitDelivery(before);
    state.ResumeTiming();
  }
  const double iters = double(state.iterations());
  state.counters["commit_ms"] = commitMs / iters;
  state.counters["rerun_ms"] = rerunMs / iters;
  state.counters["whole_bare_ms"] = bareMs / iters;
}
BENCHMARK(BM_MonthMetrics_AfterSale)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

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
  const SqlStatement st = onShopDay({topSellersSql(), {kShop}});
  if (!planHas(state, st, {QStringLiteral("USING INDEX sale_items_shop_id_created_at")})) return;
  storeRun(state, st, &rowsAs<TopSeller>);
}
BENCHMARK(BM_TopSellers_Store)->Unit(benchmark::kMillisecond);
void BM_TopSellers_Bare(benchmark::State& state) {
  const SqlStatement st = onShopDay({topSellersSql(), {kShop}});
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
  writeSale(n);
  QCoreApplication::processEvents();  // what the UI thread does after the commit
  state.PauseTiming();
  removeSale(n);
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
