// The UI thread's share of live worker queries after a commit, on a small file so the figures'
// own statements cost next to nothing and what is left is the machinery: the watches asking for
// re-runs, the jobs queued, the results handed back and applied to the container. Each figure
// changes with every commit (it counts the rows it watches), as a sale changes today's figures.
// Before each commit this thread's caches are made cold by walking a buffer larger than the
// processor's caches, as a till's are after a wait between sales; the case with no figure alive
// is the same commit.
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "platform/state/State.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

using namespace zanvo;

namespace {

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Walks 64 MB so the next work meets cold caches.
void coldCaches() {
  static std::vector<char> buffer(64 << 20);
  for (size_t i = 0; i < buffer.size(); i += 64) buffer[i] = char(buffer[i] + 1);
  benchmark::ClobberMemory();
}

// Figure `k`: the number of customers plus k, recomputed on the worker after each commit.
const state::Family<int, state::StreamProvider<qint64>> figureProvider{
    QStringLiteral("figureProvider"), [](const int& k) {
      return state::StreamProvider<qint64>{QStringLiteral("figureProvider"), [k](state::Ref& ref, state::StreamSink<qint64> sink) {
                                             liveWorkerQuery<qint64>(ref, sink, {QStringLiteral("customers")}, [k]() {
                                               return std::function<qint64(SqlExecutor&)>([k](SqlExecutor& db) {
                                                 return db.getAll("SELECT count(*) AS n FROM customers").front().integer("n") + k;
                                               });
                                             });
                                           }};
    }};

// Arg: the figures alive. Manual time: this thread's CPU time from the commit until every
// figure has its new value.
void BM_WorkerQueries_CommitWithColdCaches(benchmark::State& state) {
  const int figures = int(state.range(0));
  QTemporaryDir dir;
  setLocalStore(LocalStore::open(dir.filePath(QStringLiteral("pos_app.db")), appSchema()));
  LocalStore& db = localStore();
  qint64 n = 0;
  auto addCustomer = [&] {
    db.writeTransaction([&](SqlExecutor& tx) {
      tx.execute("INSERT INTO customers(id, shop_id, name, phone) VALUES (?, 'shop', 'Customer', '03001234567')",
                 {QString::number(++n)});
    });
  };
  {
    state::ProviderContainer c;
    int told = 0;
    std::vector<state::Subscription> subs;
    for (int k = 0; k < figures; ++k) subs.push_back(c.listen(figureProvider(k), [&told] { ++told; }));
    auto settle = [&](int expected) {
      while (told < expected) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      QCoreApplication::processEvents();
    };
    settle(figures);  // the first values
    std::vector<double> with;
    for (auto _ : state) {
      db.execute("DELETE FROM ps_crud");  // keeps the upload queue from growing
      QCoreApplication::processEvents();
      coldCaches();
      const double t0 = threadCpuMs();
      told = 0;
      addCustomer();
      settle(figures);
      with.push_back(threadCpuMs() - t0);
      state.SetIterationTime(with.back() / 1e3);
    }
    subs.clear();
    state.counters["median_ms"] = median(with);
  }
  setLocalStore(nullptr);
}
BENCHMARK(BM_WorkerQueries_CommitWithColdCaches)
    ->Arg(0)
    ->Arg(24)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

}  // namespace
