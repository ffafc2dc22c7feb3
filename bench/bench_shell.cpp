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
#include "app/PosApp.h"
#include "data/auth/AppLock.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"
#include "data/shared/AppSchema.h"
#include "data/sync/SyncStatusProviders.h"
#include "features/dashboard/DashboardScreen.h"
#include "platform/backend/BackendClient.h"
#include "platform/prefs/Preferences.h"
#include "support/LargeShop.h"
#include "support/ProgramAllocator.h"
#include "ui/common/Text.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncFeed.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Tappable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

using namespace zanvo;
using zanvo::bench::kLargeShopId;

namespace {

const QString kUser = QStringLiteral("u-owner");

double cpuMs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }
double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }

class SignedIn : public PlaceholderBackendClient {
public:
  std::optional<AuthSession> currentSession() const override {
    AuthSession s;
    s.accessToken = QStringLiteral("t");
    s.user.id = kUser;
    return s;
  }
};

// Counts the paints of `root` and the widgets inside it, and every timer event by receiver.
class EventCount : public QObject {
public:
  EventCount() { qApp->installEventFilter(this); }
  ~EventCount() override { qApp->removeEventFilter(this); }
  QWidget* root = nullptr;
  int paints = 0;
  std::map<QByteArray, int> timers;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (root && (w == root || root->isAncestorOf(w))) ++paints;
    } else if (e->type() == QEvent::Timer) {
      QByteArray name = o->metaObject()->className();
      if (!o->objectName().isEmpty()) name += "#" + o->objectName().toUtf8();
      if (o->parent()) name += " in " + QByteArray(o->parent()->metaObject()->className());
      ++timers[name];
    }
    return false;
  }
  int timerCount() const {
    int n = 0;
    for (const auto& [_, c] : timers) n += c;
    return n;
  }
};

// The event loop turned until `done`, sleeping a little between turns with nothing to do (the
// read worker runs meanwhile); false when `timeoutMs` ran out first.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer all;
  all.start();
  while (!done()) {
    if (all.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!done()) QThread::usleep(200);
  }
  return true;
}

// The event loop as the program runs it, for `ms`.
void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The owner's window on the large shop, at "/home" once it has loaded and painted.
struct Window {
  std::unique_ptr<state::ProviderContainer> c = std::make_unique<state::ProviderContainer>();
  ui::SyncFeed feed;
  std::unique_ptr<app::PosApp> app;

  Window() {
    c->overrideWith(currentShopIdProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                               [](state::Ref&, state::StreamSink<std::optional<QString>> sink) {
                                                 sink.data(kLargeShopId);
                                               }));
    QVariantMap row{{"id", kUser},       {"shop_id", kLargeShopId}, {"role", "owner"},
                    {"full_name", "Ali Raza"}, {"is_active", 1},        {"deleted_at", QVariant()}};
    c->overrideWith(currentUserRowProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                                                [row](state::Ref&, auto sink) { sink.data(row); }));
    c->overrideWith(authStateChangesProvider,
                    std::function<void(state::Ref&, state::StreamSink<AuthStateChange>)>([](state::Ref&, auto) {}));
    SyncStatus synced;
    synced.connected = true;
    synced.hasSynced = true;
    synced.lastSyncedAt = zanvo::clock().now();
    c->overrideWith(syncStatusProvider, std::function<void(state::Ref&, state::StreamSink<SyncStatus>)>(
                                            [synced](state::Ref&, auto sink) { sink.data(synced); }));
    c->overrideWith(appLockProvider, std::function<std::unique_ptr<AppLock>(state::Ref&)>([](state::Ref&) {
                      AppLock::Deps d;
                      d.currentUserId = [] { return std::optional<QString>(kUser); };
                      d.prefs = []() -> Preferences& { return preferences(); };
                      auto lock = std::make_unique<AppLock>(d);
                      lock->reload(kUser);
                      return lock;
                    }));
    feed.setStatus(synced);
    app::PosAppOptions o;
    o.checkForUpdates = false;
    o.feed = &feed;
    app = std::make_unique<app::PosApp>(*c, o);
    app->resize(1280, 800);
    app->show();
  }
  ~Window() {
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  ui::AppShell* shell() const { return app->shell(); }
  QWidget* page() const { return shell() ? shell()->page() : nullptr; }

  // The home page shown, its figures in and painted.
  bool homeReady() {
    EventCount paints;
    return spinUntil([&] {
      auto* home = dynamic_cast<features::dashboard::DashboardScreen*>(page());
      if (!home || home->isLoading()) return false;
      if (!paints.root) {
        paints.root = home;
        home->update();
      }
      return paints.paints > 0;
    });
  }

  ui::Tappable* entry(const QString& labelKey) const {
    const QString label = ui::tk(labelKey);
    for (auto* row : shell()->findChildren<ui::Tappable*>(QStringLiteral("navRow")))
      if (row->property("navLabel").toString() == label && row->isVisible()) return row;
    return nullptr;
  }
};

void tap(QWidget* w) {
  const QPointF at = QPointF(w->rect().center());
  const QPointF global = QPointF(w->mapToGlobal(at.toPoint()));
  QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

struct Click {
  double ms = -1;
  double cpuMs = 0;
};

// Clicks the sidebar entry `labelKey` and waits until the page it opens has painted.
Click clickAndWaitForPaint(Window& win, const QString& labelKey) {
  ui::Tappable* row = win.entry(labelKey);
  if (!row) return {};
  QWidget* before = win.page();
  EventCount paints;
  QElapsedTimer wall;
  wall.start();
  const double cpu0 = threadCpuMs();
  tap(row);
  const bool ok = spinUntil(
      [&] {
        QWidget* now = win.page();
        if (!now || now == before) return false;
        if (paints.root != now) {
          paints.root = now;
          paints.paints = 0;
        }
        return paints.paints > 0;
      },
      20000);
  if (!ok) return {};
  return {double(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu0};
}

// The sidebar's big pages, as their entries are labelled.
const QStringList kPages{QStringLiteral("nav.customers"), QStringLiteral("nav.stock"), QStringLiteral("nav.salesHistory"),
                         QStringLiteral("nav.receivables"),    QStringLiteral("nav.reports"), QStringLiteral("nav.expenses")};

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

void BM_HomeAtRest(benchmark::State& state) {
  Window win;
  if (!win.homeReady()) {
    state.SkipWithError("the home page did not load");
    return;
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
BENCHMARK(BM_HomeAtRest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  zanvo::bench::useProgramAllocator();
  zanvo::bench::useShopTimeZone();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  setClock(std::make_shared<FixedClock>(zanvo::bench::largeShopNow()));
  setPreferences(std::make_shared<InMemoryPreferences>());
  setBackend(std::make_shared<SignedIn>());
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
