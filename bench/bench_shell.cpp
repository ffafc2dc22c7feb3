// The program's window on the large shop (50,000 products with 100,000 sizes, 250,000 sales of
// four lines), signed in as its owner, offscreen at 1280x800: the root view, the shell and the
// screens as the program makes them, over the real store; only the session, the app lock and the
// sync status are fixed (signed in, unlocked, synced).
// - A sidebar click: from the mouse release on the entry until the new page has painted, with
//   the UI thread's CPU time in between (`ui_cpu_ms`). `FirstVisit` clicks from the home page to
//   a page not opened before in that window (a fresh window each time, made untimed);
//   `Again` goes round the big pages of the sidebar, each opened before. Beside the mean:
//   `median_ms`, `max_ms` and `over_100ms` (clicks that took longer).
// - The home page at rest: once it has loaded and painted, three seconds of the event loop with
//   nothing happening; per second, the UI thread's CPU time (`ui_cpu_ms_per_s`), the whole
//   process's (`process_cpu_ms_per_s`, the read worker included), the paints and the timer events
//   delivered.
//
// The shop is ZANVO_BENCH_DB or the file generated beside the program (support/LargeShop).
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "support/LargeShop.h"
#include "support/ProgramAllocator.h"
#include "support/ShopWindow.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace zanvo;
using namespace zanvo::bench;

namespace {

using Window = ShopWindow;

struct Click {
  double ms = -1;
  double cpuMs = 0;
};

// Clicks the sidebar entry `labelKey` and waits until the page it opens has painted: a paint in
// the page area (the page, or the picture of it fading in) once the shell shows the new page, and
// what that turn asked to be drawn (the fade's first frame) drawn too.
Click clickAndWaitForPaint(Window& win, const QString& labelKey) {
  ui::Tappable* row = win.entry(labelKey);
  if (!row) return {};
  QWidget* before = win.page();
  EventCount paints;
  paints.root = before ? before->parentWidget() : nullptr;
  QElapsedTimer wall;
  wall.start();
  const double cpu0 = threadCpuMs();
  tap(row);
  const bool ok = spinUntil(
      [&] {
        QWidget* now = win.page();
        if (!now || now == before) return false;
        if (!paints.root) paints.root = now->parentWidget();
        return paints.paints > 0;
      },
      20000);
  if (!ok) return {};
  QCoreApplication::processEvents();
  return {double(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu0};
}

// The sidebar's big pages, as their entries are labelled.
const QStringList kPages{QStringLiteral("nav.customers"),    QStringLiteral("nav.stock"),
                         QStringLiteral("nav.salesHistory"), QStringLiteral("nav.receivables"),
                         QStringLiteral("nav.reports"),      QStringLiteral("nav.expenses")};

void report(benchmark::State& state, std::vector<Click>& clicks) {
  if (clicks.empty()) return;
  std::vector<double> ms;
  double cpu = 0;
  int over = 0;
  for (const Click& c : clicks) {
    ms.push_back(c.ms);
    cpu += c.cpuMs;
    over += c.ms > 100 ? 1 : 0;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
  state.counters["over_100ms"] = over;
  state.counters["clicks"] = double(clicks.size());
  state.counters["ui_cpu_ms"] = cpu / double(clicks.size());
}

void BM_SidebarClick_FirstVisit(benchmark::State& state) {
  std::vector<Click> clicks;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto win = std::make_unique<Window>();
    if (!win->homeReady()) {
      state.SkipWithError("the home page did not load");
      return;
    }
    idle(300);
    state.ResumeTiming();
    const Click c = clickAndWaitForPaint(*win, kPages[n++ % kPages.size()]);
    if (c.ms < 0) {
      state.SkipWithError("the page was not painted");
      return;
    }
    state.SetIterationTime(c.ms / 1000.0);
    clicks.push_back(c);
    state.PauseTiming();
    win.reset();
    state.ResumeTiming();
  }
  report(state, clicks);
}
BENCHMARK(BM_SidebarClick_FirstVisit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_SidebarClick_Again(benchmark::State& state) {
  Window win;
  if (!win.homeReady()) {
    state.SkipWithError("the home page did not load");
    return;
  }
  // Each big page opened once and let load, then home again.
  for (const QString& key : kPages) {
    clickAndWaitForPaint(win, key);
    idle(400);
  }
  clickAndWaitForPaint(win, QStringLiteral("nav.home"));
  idle(400);
  std::vector<Click> clicks;
  int n = 0;
  for (auto _ : state) {
    // Home and a big page in turn, as a shop owner goes back and forth.
    const QString key = n % 2 == 0 ? kPages[(n / 2) % kPages.size()] : QStringLiteral("nav.home");
    ++n;
    const Click c = clickAndWaitForPaint(win, key);
    if (c.ms < 0) {
      state.SkipWithError(("no page painted after a click on " + key).toStdString().c_str());
      return;
    }
    state.SetIterationTime(c.ms / 1000.0);
    clicks.push_back(c);
    state.PauseTiming();
    idle(150);  // the fade and what the page asked for ends, as between a person's clicks
    state.ResumeTiming();
  }
  report(state, clicks);
}
BENCHMARK(BM_SidebarClick_Again)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(48);

// The home left alone: synced, or (`connecting`) a till whose server is out of reach, which
// retries for as long as the shop is open.
void homeAtRest(benchmark::State& state, bool connecting) {
  Window win;
  if (!win.homeReady()) {
    state.SkipWithError("the home page did not load");
    return;
  }
  if (connecting) {
    SyncStatus s;
    s.connecting = true;
    s.hasSynced = true;
    win.feed.setStatus(s);
  }
  idle(1500);  // what the first figures started settles
  constexpr int kMs = 3000;
  for (auto _ : state) {
    EventCount events;
    const double ui0 = threadCpuMs();
    const double proc0 = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    idle(kMs);
    const double s = double(wall.nsecsElapsed()) / 1e9;
    state.SetIterationTime(s);
    state.counters["ui_cpu_ms_per_s"] = (threadCpuMs() - ui0) / s;
    state.counters["process_cpu_ms_per_s"] = (processCpuMs() - proc0) / s;
    state.counters["paints_per_s"] = events.paints / s;
    state.counters["timers_per_s"] = events.timerCount() / s;
    if (qEnvironmentVariableIsSet("BENCH_SHOW_TIMERS"))
      for (const auto& [name, count] : events.timers) fprintf(stderr, "timer %6d %s\n", count, name.constData());
  }
}
void BM_HomeAtRest(benchmark::State& state) { homeAtRest(state, false); }
BENCHMARK(BM_HomeAtRest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_HomeAtRest_Connecting(benchmark::State& state) { homeAtRest(state, true); }
BENCHMARK(BM_HomeAtRest_Connecting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  zanvo::bench::useProgramAllocator();
  zanvo::bench::useShopTimeZone();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  setClock(std::make_shared<FixedClock>(zanvo::bench::largeShopNow()));
  setPreferences(std::make_shared<InMemoryPreferences>());
  setBackend(std::make_shared<OwnerSignedIn>());
  ui::applyAppTheme(ui::ThemeMode::light);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  setLocalStore(LocalStore::open(zanvo::bench::ensureLargeShop(), appSchema()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setLocalStore(nullptr);
  setBackend(std::make_shared<PlaceholderBackendClient>());
  return 0;
}
