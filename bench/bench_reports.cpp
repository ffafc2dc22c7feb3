// Report figures on the large shop of bench/support/LargeShop.h: 1,000,000 sale lines over two
// years (250,000 sales, 2 % of them refunded the next day, weighed lines, deals, expenses), with
// the sales of 88 to 120 days ago also held in the archive as a device that downloaded them
// holds them. The shop's data ends on 31 October 2026 and the program's clock is fixed there,
// so "this month" is a full 31-day month.
//
// Each member's computation runs through the store's read worker (queued, computed on its
// connection in one read transaction, applied back on this thread) and, turn about, the same
// SQL on a bare sqlite3 handle, for today, the week, the month and 365 days; the figures kept
// per day on a first run and on a re-run after a sale; the whole page opened and after a sale
// (six figures on two read connections). Then the time
// this thread spends on a 4-line sale commit with every member alive against none alive, and on
// one while another connection holds a read snapshot (where the log's checkpoints run).
#include "data/reports/ReportDaySums.h"
#include "data/reports/ReportQueries.h"
#include "data/reports/ReportStatements.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "platform/db/ReadWorker.h"
#include "platform/db/WalCheckpointer.h"
#include "support/BareRun.h"
#include "support/LargeShop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

using namespace zanvo;

namespace {

const QString& kShop = bench::kLargeShopId;
QString idFor(const char* kind, qint64 n) { return bench::largeShopId(kind, n); }

struct Shop {
  LocalStore* store = nullptr;  // the process-wide store
  sqlite3* bare = nullptr;
  ReadWorker* worker = nullptr;
};

Shop& shop() {
  static Shop s = [] {
    const QString path = bench::ensureLargeShop();
    Shop sh;
    auto store = LocalStore::open(path, appSchema());
    sh.store = store.get();
    setLocalStore(std::move(store));
    sqlite3_open_v2(path.toUtf8().constData(), &sh.bare, SQLITE_OPEN_READONLY, nullptr);
    sh.worker = new ReadWorker(path, sh.store);
    return sh;
  }();
  return s;
}

int64_t bareRun(const QString& sql, const SqlArgs& args) { return bench::bareRun(shop().bare, sql, args); }

enum Member { summary, profit, comparison, trend, topProducts, topDeals };
const char* const kMemberNames[] = {"Summary", "Profit", "Comparison", "Trend", "TopProducts", "TopDeals"};
enum Span { today, week, month, year };
const char* const kSpanNames[] = {"Today", "Week", "Month", "365Days"};

ReportPeriod periodOf(Span s) {
  switch (s) {
    case today: return ReportPeriod::today;
    case week: return ReportPeriod::week;
    case month: return ReportPeriod::month;
    case year: return ReportPeriod::custom;
  }
  return ReportPeriod::today;
}
std::optional<DateRange> rangeOf(Span s) {
  if (s != year) return std::nullopt;
  const QDate t = zanvo::clock().now().toLocalTime().date();
  return DateRange{localMidnight(t.addDays(-364)), localMidnight(t)};
}

// The member's computation as the provider runs it.
void compute(SqlExecutor& db, Member m, Span s) {
  const ReportPeriod p = periodOf(s);
  const auto range = rangeOf(s);
  const QDateTime now = zanvo::clock().now();
  const ReportDays days = reportDays(p, now, range);
  switch (m) {
    case summary: benchmark::DoNotOptimize(computeReportSummary(db, kShop, days)); break;
    case profit: benchmark::DoNotOptimize(computeReportProfit(db, kShop, days)); break;
    case comparison:
      benchmark::DoNotOptimize(computeReportRevenue(db, kShop, days));
      benchmark::DoNotOptimize(computeReportRevenue(db, kShop, previousReportDays(p, now, range)));
      break;
    case trend: benchmark::DoNotOptimize(computeReportTrend(db, kShop, p, days, now)); break;
    case topProducts: benchmark::DoNotOptimize(computeReportTopProducts(db, kShop, days)); break;
    case topDeals: benchmark::DoNotOptimize(computeReportTopDeals(db, kShop, days)); break;
  }
}

// The same statements on the bare handle.
void bare(Member m, Span s) {
  const ReportPeriod p = periodOf(s);
  const auto range = rangeOf(s);
  const QDateTime now = zanvo::clock().now();
  const SqlArgs args = reportsql::reportArgs(kShop, reportDays(p, now, range));
  switch (m) {
    case summary: bareRun(reportsql::summary(), args); break;
    case profit: bareRun(reportsql::profit(), args); break;
    case comparison:
      bareRun(reportsql::revenue(), args);
      if (auto prev = previousReportDays(p, now, range)) bareRun(reportsql::revenue(), reportsql::reportArgs(kShop, *prev));
      break;
    case trend: bareRun(p == ReportPeriod::today ? reportsql::hourTrend() : reportsql::dayTrend(), args); break;
    case topProducts: bareRun(reportsql::topProducts(), args); break;
    case topDeals: bareRun(reportsql::topDeals(), args); break;
  }
}

double median(std::vector<double> v);
void writeSale(LocalStore& db, const QString& saleId, const QString& at);
void removeBenchSales(LocalStore& db);

// One re-run through the read worker: queued, computed there in a read transaction, and
// its completion back on this thread.
double threadCpuMs();
double processCpuMs();

// The worker thread's CPU time for the last job run through throughWorker.
double lastWorkerCpuMs = 0;

void throughWorker(Member m, Span s) {
  bool done = false;
  shop().worker->submit(
      [m, s](SqlExecutor& db) {
        const double t0 = threadCpuMs();
        compute(db, m, s);
        lastWorkerCpuMs = threadCpuMs() - t0;
      },
      [&](std::exception_ptr e) {
    if (e) std::abort();
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Refuses to time a member whose plan lost its index: the period's sales by their time, and
// their lines by sale id from the index alone.
bool planHolds(benchmark::State& state, Member m, Span s) {
  QString sql;
  switch (m) {
    case summary: sql = reportsql::summary(); break;
    case profit: sql = reportsql::profit(); break;
    case comparison: sql = reportsql::revenue(); break;
    case trend: sql = s == today ? reportsql::hourTrend() : reportsql::dayTrend(); break;
    case topProducts: sql = reportsql::topProducts(); break;
    case topDeals: sql = reportsql::topDeals(); break;
  }
  QStringList needed{QStringLiteral("SEARCH s USING INDEX sales_shop_id_sold_at")};
  if (m == profit || m == topProducts)
    needed << QStringLiteral("SEARCH si USING COVERING INDEX sale_items_sale_id_figures (sale_id=? AND shop_id=?)");
  QStringList steps;
  const SqlArgs args = reportsql::reportArgs(kShop, reportDays(periodOf(s), zanvo::clock().now(), rangeOf(s)));
  for (const Row& r : shop().store->getAll(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, args))
    steps << r.text(QStringLiteral("detail"));
  const QString plan = steps.join(QStringLiteral(" | "));
  for (const QString& n : needed) {
    if (!plan.contains(n)) {
      state.SkipWithError(qPrintable(QStringLiteral("plan lost \"%1\": %2").arg(n, plan)));
      return false;
    }
  }
  return true;
}

// Turn about, so a busy machine slows both alike.
void BM_Member(benchmark::State& state) {
  const Member m = Member(state.range(0));
  const Span s = Span(state.range(1));
  shop();
  if (!planHolds(state, m, s)) return;
  double storeMs = 0, bareMs = 0, storeCpuMs = 0, bareCpuMs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    throughWorker(m, s);
    const auto t1 = std::chrono::steady_clock::now();
    const double c0 = threadCpuMs();
    bare(m, s);
    const double c1 = threadCpuMs();
    const auto t2 = std::chrono::steady_clock::now();
    storeMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    bareMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    storeCpuMs += lastWorkerCpuMs;
    bareCpuMs += c1 - c0;
  }
  const double n = double(state.iterations());
  state.counters["store_ms"] = storeMs / n;
  state.counters["bare_ms"] = bareMs / n;
  // The computing thread's CPU time: what a loaded machine inflates least.
  state.counters["store_cpu_ms"] = storeCpuMs / n;
  state.counters["bare_cpu_ms"] = bareCpuMs / n;
  state.counters["ratio"] = bareMs > 0 ? storeMs / bareMs : 0;
  state.SetLabel(std::string(kMemberNames[m]) + "/" + kSpanNames[s]);
}
BENCHMARK(BM_Member)
    ->ArgsProduct({{summary, profit, comparison, trend, topProducts, topDeals}, {today, week, month, year}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);

// The four figures kept per day, as their providers compute them through the read worker:
// arg 2 is 0 for a first run (nothing kept yet: the page opened) and 1 for a re-run after a
// 4-line sale written just before (untimed), the days kept from the runs before.
void BM_MemberKept(benchmark::State& state) {
  const Member m = Member(state.range(0));
  const Span s = Span(state.range(1));
  const bool afterSale = state.range(2) == 1;
  auto& db = *shop().store;
  removeBenchSales(db);
  auto sums = std::make_shared<ReportDaySums>();
  auto run = [&] {
    bool done = false;
    shop().worker->submit(
        [m, s, sums](SqlExecutor& ex) {
          const ReportPeriod p = periodOf(s);
          const auto range = rangeOf(s);
          const QDateTime now = zanvo::clock().now();
          const QDate today = now.toLocalTime().date();
          const ReportDays days = reportDays(p, now, range);
          switch (m) {
            case summary: benchmark::DoNotOptimize(sums->summary(ex, kShop, days, today)); break;
            case profit: benchmark::DoNotOptimize(sums->profit(ex, kShop, days, today)); break;
            case comparison:
              benchmark::DoNotOptimize(sums->revenue(ex, kShop, days, today));
              benchmark::DoNotOptimize(sums->revenue(ex, kShop, previousReportDays(p, now, range), today));
              break;
            default: benchmark::DoNotOptimize(sums->trend(ex, kShop, p, days, now)); break;
          }
        },
        [&](std::exception_ptr e) {
          if (e) std::abort();
          done = true;
        });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
  if (afterSale) run();
  qint64 n = 0;
  std::vector<double> walls;
  for (auto _ : state) {
    if (afterSale) {
      writeSale(db, QStringLiteral("bench-sale-%1").arg(++n), nowTimestamp());
    } else {
      sums = std::make_shared<ReportDaySums>();
    }
    const auto t0 = std::chrono::steady_clock::now();
    run();
    walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    state.SetIterationTime(walls.back() / 1e3);
  }
  removeBenchSales(db);
  state.counters["median_ms"] = median(walls);
  state.counters["days_computed"] = double(sums->daysComputed());
  state.SetLabel(std::string(kMemberNames[m]) + "/" + kSpanNames[s] + (afterSale ? "/after a sale" : "/first run"));
}
BENCHMARK(BM_MemberKept)
    ->ArgsProduct({{summary, profit, comparison, trend}, {month, year}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Waits until every job queued on the read worker so far has run and been applied here (jobs
// run in order and their completions come back in order); gives the times this thread woke.
int waitForWorker() {
  bool done = false;
  shop().worker->submit([](SqlExecutor&) {}, [&](std::exception_ptr) { done = true; });
  int wakes = 0;
  while (!done) {
    ++wakes;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return wakes;
}

// The middle value: one slow commit (the disk, the scheduler) moves the mean of ten a lot.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The commits timed per case: ZANVO_BENCH_COMMITS overrides it (more for a profiler to sample).
int commitsPerCase(int fallback) {
  const int n = qEnvironmentVariableIntValue("ZANVO_BENCH_COMMITS");
  return n > 0 ? n : fallback;
}

// A 4-line sale as the counter writes it.
void writeSale(LocalStore& db, const QString& saleId, const QString& at) {
  db.writeTransaction([&](SqlExecutor& tx) {
    tx.execute("INSERT INTO sales (id, shop_id, total_amount, payment_method, is_return, sold_at) "
               "VALUES (?, ?, 400, 'cash', 0, ?)",
               {saleId, kShop, at});
    for (int l = 0; l < 4; ++l)
      tx.execute("INSERT INTO sale_items (id, shop_id, sale_id, product_variant_id, product_name_snapshot, quantity, "
                 "line_total, cost_price_snapshot, created_at) VALUES (?, ?, ?, ?, 'Bench', 1, 100, 80, ?)",
                 {saleId + QString::number(l), kShop, saleId, idFor("size", l), at});
  });
}

void removeBenchSales(LocalStore& db) {
  db.execute("DELETE FROM sale_items WHERE sale_id LIKE 'bench-sale-%'");
  db.execute("DELETE FROM sales WHERE id LIKE 'bench-sale-%'");
  db.execute("DELETE FROM ps_crud");
}

// The container as the reports screen has it: this shop and a 365-day custom range held.
void setUpContainer(state::ProviderContainer& c) {
  c.overrideWith(currentShopIdProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                            [](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(kShop); }));
  c.read(customReportRangeProvider).set(rangeOf(year));
}

// The six members of one period, as its page follows them.
void followPage(state::ProviderContainer& c, ReportPeriod p, std::vector<state::Subscription>& subs) {
  auto follow = [&](const auto& member) { subs.push_back(c.listen(member, [] {})); };
  follow(reportSummaryProvider(p));
  follow(reportProfitProvider(p));
  follow(reportComparisonProvider(p));
  follow(reportTrendProvider(p));
  follow(reportTopProductsProvider(p));
  follow(reportTopDealsProvider(p));
}

// The six members for today, the week and the month, and for the custom range when `withYear`.
std::vector<state::Subscription> followMembers(state::ProviderContainer& c, bool withYear) {
  std::vector<state::Subscription> subs;
  for (ReportPeriod p : {ReportPeriod::today, ReportPeriod::week, ReportPeriod::month, ReportPeriod::custom}) {
    if (!withYear && p == ReportPeriod::custom) continue;
    followPage(c, p, subs);
  }
  return subs;
}

// A 4-line sale written as the counter writes it, then this thread's share of what follows
// (the watches, queueing the re-runs, applying their results) until every alive member has
// computed again, split into its parts. Manual time: this thread's CPU time, not the worker's.
// The cases do not meet the same machine (a commit after seconds of waiting costs more than one
// in a tight loop): BM_SaleCommit_AliveAgainstNone compares alive and none turn about.
void BM_SaleCommit_UiThread(benchmark::State& state) {
  // 0: none alive, commits back to back; 1: the six families for today, the week, the month
  // and 365 days; 2: the same without the 365-day range; 3: none alive, but the worker has just
  // computed the six 365-day figures before each commit, as it has in 1.
  const int alive = int(state.range(0));
  auto& db = *shop().store;
  auto clean = [&db] { removeBenchSales(db); };
  clean();  // what an interrupted run left
  state::ProviderContainer c;
  setUpContainer(c);
  std::vector<state::Subscription> subs;
  if (alive == 1 || alive == 2) subs = followMembers(c, alive == 1);
  QCoreApplication::processEvents();
  waitForWorker();  // the first values
  qint64 n = 0;

  double commitMs = 0, watchMs = 0, applyMs = 0, waitMs = 0, wakes = 0;
  std::vector<double> totals, commits;
  for (auto _ : state) {
    const QString saleId = QStringLiteral("bench-sale-%1").arg(++n);
    const QString at = nowTimestamp();
    if (alive == 3)  // the worker reads what the 365-day figures read, just before
      for (Member m : {summary, profit, comparison, trend, topProducts, topDeals}) throughWorker(m, year);
    const double t0 = threadCpuMs();
    writeSale(db, saleId, at);
    const double t1 = threadCpuMs();
    QCoreApplication::processEvents();  // the watches ask for their re-runs
    const double t2 = threadCpuMs();
    const auto w2 = std::chrono::steady_clock::now();
    wakes += waitForWorker();
    waitMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w2).count();
    const double t3 = threadCpuMs();
    commitMs += t1 - t0;
    watchMs += t2 - t1;
    applyMs += t3 - t2;
    totals.push_back(t3 - t0);
    commits.push_back(t1 - t0);
    state.SetIterationTime((t3 - t0) / 1e3);
  }
  // Leave the shop as it was.
  const double members = double(subs.size());
  subs.clear();
  clean();
  state.counters["members"] = members;
  const double iters = double(state.iterations());
  state.counters["commit_ms"] = commitMs / iters;    // the write transaction
  state.counters["watches_ms"] = watchMs / iters;    // the watches asking for re-runs
  state.counters["results_ms"] = applyMs / iters;    // the results applied
  state.counters["wakes"] = wakes / iters;           // times this thread woke for them
  state.counters["wait_ms"] = waitMs / iters;        // wall time until the last one
  state.counters["median_ms"] = median(totals);      // the whole, the middle commit
  state.counters["median_commit_ms"] = median(commits);
}
BENCHMARK(BM_SaleCommit_UiThread)
    ->Arg(0)
    ->Arg(3)
    ->Arg(2)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(commitsPerCase(10));

// The same 4-line sale commit with the figures alive and with none, turn about in one run on
// the one store, each commit after the same idle time, so the two sides meet the same machine,
// the same connection and the same page cache: a commit after a wait costs this thread several
// times one in a tight loop (caches gone cold), and how much more drifts from run to run. For
// the side with none alive the figures are released (their watches go with them) and the
// worker reads what they read, in jobs of the bench's own; for the alive side they are followed
// again and compute their first values. Either way this thread then waits a second and
// commits. Arg: 1 all 24 figures (a 365-day range too), 2 the 18 of today, the week and the
// month. Manual time: the alive side's CPU time on this thread, from the commit until every
// figure has been applied.
void BM_SaleCommit_AliveAgainstNone(benchmark::State& state) {
  const bool withYear = state.range(0) == 1;
  constexpr auto kIdle = std::chrono::milliseconds(1000);
  auto& db = *shop().store;
  removeBenchSales(db);
  const std::size_t watchesBefore = db.watchCount();
  qint64 n = 0;
  std::vector<double> withFigures, without, commits, commitsNone;
  double wakes = 0, members = 0, leftAlive = 0;
  for (auto _ : state) {
    // None alive (the figures live for the run, so they go with their container); the worker
    // reads what they read.
    leftAlive += double(db.watchCount() - watchesBefore);
    for (Span sp : {today, week, month, year}) {
      if (!withYear && sp == year) continue;
      for (Member m : {summary, profit, comparison, trend, topProducts, topDeals})
        shop().worker->submit([m, sp](SqlExecutor& ex) { compute(ex, m, sp); }, [](std::exception_ptr) {});
    }
    waitForWorker();
    std::this_thread::sleep_for(kIdle);
    double t0 = threadCpuMs();
    writeSale(db, QStringLiteral("bench-sale-%1").arg(++n), nowTimestamp());
    double t1 = threadCpuMs();
    QCoreApplication::processEvents();
    without.push_back(threadCpuMs() - t0);
    commitsNone.push_back(t1 - t0);

    // Alive: a container as the reports screen has it, the figures computing their first values.
    state::ProviderContainer c;
    setUpContainer(c);
    std::vector<state::Subscription> subs = followMembers(c, withYear);
    members = double(subs.size());
    QCoreApplication::processEvents();
    waitForWorker();
    std::this_thread::sleep_for(kIdle);
    t0 = threadCpuMs();
    writeSale(db, QStringLiteral("bench-sale-%1").arg(++n), nowTimestamp());
    t1 = threadCpuMs();
    QCoreApplication::processEvents();  // the watches ask for their re-runs
    wakes += waitForWorker();
    withFigures.push_back(threadCpuMs() - t0);
    commits.push_back(t1 - t0);
    state.SetIterationTime(withFigures.back() / 1e3);
    subs.clear();
  }
  removeBenchSales(db);
  const double iters = double(state.iterations());
  state.counters["members"] = members;
  // Watches still alive when the side with none committed: must be 0.
  state.counters["left_alive"] = leftAlive / iters;
  state.counters["alive_median_ms"] = median(withFigures);
  state.counters["none_median_ms"] = median(without);
  state.counters["alive_commit_ms"] = median(commits);
  state.counters["none_commit_ms"] = median(commitsNone);
  state.counters["wakes"] = wakes / iters;
  state.counters["ratio"] = median(without) > 0 ? median(withFigures) / median(without) : 0;
  // As if the alive side's commit had cost what the other side's did: the two commits are the
  // same work, so a difference between them is the machine's, whichever way it falls.
  state.counters["ratio_same_commit"] =
      median(without) > 0 ? (median(commitsNone) + median(withFigures) - median(commits)) / median(without) : 0;
  // Each turn's own ratio, its middle: the two commits of a turn meet the most alike machine.
  std::vector<double> turns;
  for (size_t i = 0; i < withFigures.size() && i < without.size(); ++i)
    if (without[i] > 0) turns.push_back(withFigures[i] / without[i]);
  state.counters["turn_ratio"] = median(turns);
}
BENCHMARK(BM_SaleCommit_AliveAgainstNone)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(commitsPerCase(25));

// Waits until every job queued so far on each of the store's read workers has run and been
// applied here.
void waitForStoreWorkers() {
  const QList<ReadWorker*> workers = shop().store->findChildren<ReadWorker*>(QString(), Qt::FindDirectChildrenOnly);
  int pending = int(workers.size());
  for (ReadWorker* w : workers) w->submit([](SqlExecutor&) {}, [&](std::exception_ptr) { --pending; });
  while (pending > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The reports page as the owner opens it on a span (arg: 2 the month, 3 365 days): its six
// figures asked for at once in a fresh container. Manual time: wall time until the last figure
// has arrived on this thread; each figure's own arrival as a counter (the middle run).
void BM_Page_Open(benchmark::State& state) {
  const Span s = Span(state.range(0));
  const ReportPeriod p = periodOf(s);
  removeBenchSales(*shop().store);
  std::vector<double> last, each[6], cpu;
  for (auto _ : state) {
    const double c0 = processCpuMs();
    state::ProviderContainer c;
    setUpContainer(c);
    std::vector<state::Subscription> subs;
    double at[6] = {-1, -1, -1, -1, -1, -1};
    int arrived = 0;
    const auto t0 = std::chrono::steady_clock::now();
    auto follow = [&](int k, const auto& member) {
      subs.push_back(c.listen(member, [&, k, member] {
        if (at[k] < 0 && c.read(member).hasValue()) {
          at[k] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
          ++arrived;
        }
      }));
    };
    follow(0, reportSummaryProvider(p));
    follow(1, reportProfitProvider(p));
    follow(2, reportComparisonProvider(p));
    follow(3, reportTrendProvider(p));
    follow(4, reportTopProductsProvider(p));
    follow(5, reportTopDealsProvider(p));
    while (arrived < 6) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double page = *std::max_element(at, at + 6);
    cpu.push_back(processCpuMs() - c0);
    last.push_back(page);
    for (int k = 0; k < 6; ++k) each[k].push_back(at[k]);
    state.SetIterationTime(page / 1e3);
    subs.clear();
    waitForStoreWorkers();
  }
  state.counters["page_ms"] = median(last);
  // The CPU time of all threads until the last figure: the work the page cost, which a loaded
  // machine stretches less than the wall time.
  state.counters["page_cpu_ms"] = median(cpu);
  for (int k = 0; k < 6; ++k) state.counters[std::string(kMemberNames[k]) + "_ms"] = median(each[k]);
  state.SetLabel(kSpanNames[s]);
}
BENCHMARK(BM_Page_Open)->Arg(month)->Arg(year)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same page kept open while sales are made: a 4-line sale now, then wall time until every
// figure has computed again and been applied here (the re-runs after a sale).
void BM_Page_AfterSale(benchmark::State& state) {
  const Span s = Span(state.range(0));
  const ReportPeriod p = periodOf(s);
  auto& db = *shop().store;
  removeBenchSales(db);
  state::ProviderContainer c;
  setUpContainer(c);
  std::vector<state::Subscription> subs;
  followPage(c, p, subs);
  QCoreApplication::processEvents();
  waitForStoreWorkers();  // the first values
  qint64 n = 0;
  std::vector<double> walls;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    writeSale(db, QStringLiteral("bench-sale-%1").arg(++n), nowTimestamp());
    QCoreApplication::processEvents();  // the watches ask for their re-runs
    waitForStoreWorkers();
    walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    state.SetIterationTime(walls.back() / 1e3);
  }
  subs.clear();
  removeBenchSales(db);
  state.counters["median_ms"] = median(walls);
  state.SetLabel(kSpanNames[s]);
}
BENCHMARK(BM_Page_AfterSale)->Arg(month)->Arg(year)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A 4-line sale commit while another connection always holds a read snapshot, as the read worker
// does while it computes a year of figures (a fresh one for each job), and the log is past its
// checkpoint mark, so no commit can start it again. Arg 0: the store as it is (checkpoints on a
// thread of their own). Arg 1: a second store on the file with SQLite's own automatic checkpoint
// put back, which runs inside each such commit. This thread's CPU time per commit; wall time as
// a counter (the checkpoint waits on the disk).
void BM_SaleCommit_LongReader(benchmark::State& state) {
  const bool inlineCheckpoint = state.range(0) == 1;
  shop();
  std::unique_ptr<LocalStore> own;
  if (inlineCheckpoint) {
    own = LocalStore::open(shop().store->path(), appSchema());
    sqlite3_wal_autocheckpoint(own->handle(), WalCheckpointer::kDefaultPages);
  }
  LocalStore& db = own ? *own : *shop().store;
  removeBenchSales(db);
  sqlite3* reader = nullptr;
  sqlite3_open_v2(db.path().toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr);
  if (sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM shops;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(reader);
    state.SkipWithError("the reader could not start");
    return;
  }
  qint64 n = 0;
  // Past the mark: the log's frames as a checkpoint reports them (untimed).
  for (;;) {
    int log = 0;
    sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, nullptr);
    if (log >= WalCheckpointer::kDefaultPages + 50) break;
    for (int i = 0; i < 10; ++i) writeSale(db, QStringLiteral("bench-sale-%1").arg(++n), nowTimestamp());
  }
  double wallMs = 0;
  std::vector<double> cpu, wall;
  for (auto _ : state) {
    const QString saleId = QStringLiteral("bench-sale-%1").arg(++n);
    const QString at = nowTimestamp();
    // The reader's next job: a fresh snapshot, which still keeps the log from starting again.
    sqlite3_exec(reader, "COMMIT; BEGIN; SELECT count(*) FROM shops;", nullptr, nullptr, nullptr);
    const double c0 = threadCpuMs();
    const auto w0 = std::chrono::steady_clock::now();
    writeSale(db, saleId, at);
    const double c1 = threadCpuMs();
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
    wallMs += wall.back();
    cpu.push_back(c1 - c0);
    state.SetIterationTime((c1 - c0) / 1e3);
  }
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close_v2(reader);
  db.settleCheckpoints();
  removeBenchSales(db);
  state.counters["wall_ms"] = wallMs / double(state.iterations());
  state.counters["median_ms"] = median(cpu);
  state.counters["median_wall_ms"] = median(wall);
}
BENCHMARK(BM_SaleCommit_LongReader)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
