// A big shop at the counter, as its owner meets it: the large shop (50,000 products with 100,000
// sizes, 250,000 sales of four lines), offscreen at 1280x800, each step timed until the view has
// painted what changed.
// - The Stock screen opened as the owner opens it: in the program's window on the home page just
//   loaded (a fresh window each time, made untimed), from the click on the sidebar's Stock entry
//   until the grid has painted its first cards, with nothing of the screen alive before (cold).
//   The first cards may be the first screenful, read ahead of the whole list; the run goes on
//   until the whole list has been shown and painted (`whole_ms`, from the click). Over that
//   whole span: the UI thread's CPU time (`ui_cpu_ms`), its longest single event-loop step
//   (`longest_ui_step_ms`: what the user feels as a stall; `longest_ui_step_cpu_ms`: the same
//   step's own work, without the time a loaded machine kept the thread waiting) and what the
//   process's resident size grew by from the click to the whole list painted (`rss_growth_mb`,
//   the most of any open; `rss_growth_first_mb`, the first open in the process, on a heap that
//   has not yet held a catalogue; `rss_growth_anon_mb`, the most of the growth that is not the
//   database file's pages mapped by the read connections).
// - One keystroke in the Stock screen's search, narrowing and widening in turn, until the grid
//   has painted again.
// - The global search sheet: from the moment the debounce hands the typed text on until the hits
//   are painted, for receipt numbers (digits: receipts read as well as names) and for a name.
//
// The shop is ZANVO_BENCH_DB or the file generated beside the program (support/LargeShop).
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"
#include "data/shared/AppSchema.h"
#include "features/search/GlobalSearchSheet.h"
#include "features/stock/StockOverviewScreen.h"
#include "support/LargeShop.h"
#include "support/ProgramAllocator.h"
#include "support/ShopWindow.h"
#include "ui/common/UiClock.h"
#include "ui/router/Router.h"
#include "ui/theme/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace zanvo;
using namespace zanvo::bench;

namespace {

// The resident size of the process's own memory (heap and stacks), without mapped files.
double residentAnonMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

const QString kUser = kShopOwner;

void press(QWidget* w, int key, const QString& text = {}) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &up);
}
void type(QWidget* w, QChar ch) {
  const int key = ch.isDigit() ? int(Qt::Key_0) + ch.digitValue() : ch == ' ' ? int(Qt::Key_Space) : int(ch.toUpper().unicode());
  press(w, key, QString(ch));
}

// Counts the paint events that reach `root` or a widget inside it.
class PaintCount : public QObject {
public:
  explicit PaintCount(QWidget* root) : root_(root) { qApp->installEventFilter(this); }
  ~PaintCount() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (w == root_ || root_->isAncestorOf(w)) ++count;
    }
    return false;
  }
  int count = 0;

private:
  QWidget* root_;
};

// The signed-in owner of the large shop, with a provider container of its own.
struct Shop {
  std::unique_ptr<state::ProviderContainer> c;
  ui::Router router{[](const QString&) { return std::optional<QString>(); }};

  Shop() {
    c = std::make_unique<state::ProviderContainer>();
    c->overrideWith(currentShopIdProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                               [](state::Ref&, state::StreamSink<std::optional<QString>> sink) {
                                                 sink.data(kLargeShopId);
                                               }));
    AuthSession s;
    s.user.id = kUser;
    c->overrideWithValue(currentSessionProvider, std::optional<AuthSession>(s));
    QVariantMap row{{"id", kUser}, {"shop_id", kLargeShopId}, {"role", "owner"}, {"full_name", "Ali Raza"}, {"is_active", 1}};
    c->overrideWith(currentUserRowProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                                                [row](state::Ref&, auto sink) { sink.data(row); }));
  }
  ui::ScreenContext context() {
    ui::ScreenContext ctx;
    ctx.container = c.get();
    ctx.router = &router;
    return ctx;
  }
};

bool gridShown(features::stock::StockOverviewScreen& s) {
  return s.grid()->isVisible() && s.grid()->model()->rowCount() > 0;
}

// The Stock page of the window, once the shell shows it.
features::stock::StockOverviewScreen* stockPage(ShopWindow& win) {
  QWidget* page = win.page();
  if (!page) return nullptr;
  if (auto* s = qobject_cast<features::stock::StockOverviewScreen*>(page)) return s;
  return page->findChild<features::stock::StockOverviewScreen*>();
}

void BM_StockScreen_Open(benchmark::State& state) {
  double cpu = 0, longest = 0, longestCpu = 0, grown = 0, grownFirst = -1, wholeMs = 0, grownAnon = 0;
  qint64 runs = 0;
  for (auto _ : state) {
    auto win = std::make_unique<ShopWindow>();
    if (!win->homeReady()) {
      state.SkipWithError("the home page did not load");
      break;
    }
    idle(300);  // what the home page asked for settles, as before a person's click
    ui::Tappable* entry = win->entry(QStringLiteral("nav.stock"));
    if (!entry) {
      state.SkipWithError("no Stock entry in the sidebar");
      break;
    }
    const double rss0 = residentMb();
    const double anon0 = residentAnonMb();
    const double cpu0 = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    tap(entry);
    Spin spin;
    spin.longestMs = double(wall.nsecsElapsed()) / 1e6;  // the click itself is a step too
    spin.longestCpuMs = threadCpuMs() - cpu0;
    features::stock::StockOverviewScreen* screen = nullptr;
    std::unique_ptr<PaintCount> paints;
    int paintsAtRows = -1;
    const bool ok = spin.until([&] {
      if (!screen) {
        screen = stockPage(*win);
        if (!screen) return false;
        paints = std::make_unique<PaintCount>(screen->grid()->viewport());
      }
      if (paintsAtRows < 0 && gridShown(*screen)) paintsAtRows = paints->count;
      return paintsAtRows >= 0 && paints->count > paintsAtRows;
    });
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    if (!ok) {
      state.SkipWithError("the Stock screen's grid was not painted");
      break;
    }
    state.SetIterationTime(ms / 1000.0);
    // Then on until the whole list has taken the first screenful's place and been painted: its
    // arrival's stall and the memory it holds count as the open's.
    int paintsAtWhole = -1;
    const bool whole = spin.until([&] {
      if (paintsAtWhole < 0 && !screen->catalogue()->partial && gridShown(*screen)) paintsAtWhole = paints->count;
      return paintsAtWhole >= 0 && paints->count > paintsAtWhole;
    });
    if (!whole) {
      state.SkipWithError("the Stock screen's whole list was not painted");
      break;
    }
    wholeMs += double(wall.nsecsElapsed()) / 1e6;
    cpu += threadCpuMs() - cpu0;
    longest = std::max(longest, spin.longestMs);
    longestCpu = std::max(longestCpu, spin.longestCpuMs);
    const double g = residentMb() - rss0;
    grownAnon = std::max(grownAnon, residentAnonMb() - anon0);
    grown = std::max(grown, g);
    if (grownFirst < 0) grownFirst = g;
    ++runs;
    paints.reset();
    win.reset();
    idle(200);  // the window's catalogue is let go on the dropping thread
  }
  const double n = double(std::max<qint64>(runs, 1));
  state.counters["ui_cpu_ms"] = cpu / n;
  state.counters["whole_ms"] = wholeMs / n;
  state.counters["longest_ui_step_ms"] = longest;
  state.counters["longest_ui_step_cpu_ms"] = longestCpu;
  state.counters["rss_growth_mb"] = grown;
  state.counters["rss_growth_first_mb"] = grownFirst;
  state.counters["rss_growth_anon_mb"] = grownAnon;
}
BENCHMARK(BM_StockScreen_Open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StockScreen_SearchKeystroke(benchmark::State& state) {
  Shop shop;
  auto screen = std::make_unique<features::stock::StockOverviewScreen>(shop.context());
  screen->resize(1280, 800);
  screen->show();
  Spin spin;
  if (!spin.until([&] { return gridShown(*screen); })) {
    state.SkipWithError("the Stock screen's grid was not shown");
    return;
  }
  auto* field = screen->findChild<QLineEdit*>(QStringLiteral("stockSearch"));
  field->setFocus();
  for (QChar ch : QStringLiteral("Product 123")) type(field, ch);
  PaintCount paints(screen->grid()->viewport());
  spin.until([] { return false; }, 200);
  bool narrow = true;
  spin.longestMs = 0;
  spin.longestCpuMs = 0;
  for (auto _ : state) {
    const int before = paints.count;
    QElapsedTimer t;
    t.start();
    if (narrow) type(field, QLatin1Char('4'));
    else press(field, Qt::Key_Backspace);
    if (!spin.until([&] { return paints.count > before; }, 5000)) {
      state.SkipWithError("the grid was not painted again");
      break;
    }
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    narrow = !narrow;
  }
  state.counters["rows_shown"] = double(screen->grid()->model()->rowCount());
  state.counters["longest_ui_step_ms"] = spin.longestMs;
  state.counters["longest_ui_step_cpu_ms"] = spin.longestCpuMs;
  screen.reset();
  QCoreApplication::processEvents();
}
BENCHMARK(BM_StockScreen_SearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// The sheet with `queryOf(n)` typed for the n-th search: timed from the debounce's hand-on until
// the hits have been painted. Each search is a new text, as typing gives.
void globalSearchUntilPainted(benchmark::State& state, const std::function<QString(qint64)>& queryOf) {
  Shop shop;
  ui::FakeUiClock clock;
  ui::setUiClock(&clock);
  auto sheet = std::make_unique<features::GlobalSearchSheet>(*shop.c, [](const QString&) {});
  sheet->resize(640, 600);
  sheet->show();
  PaintCount paints(sheet.get());
  Spin spin;
  qint64 n = 0;
  double hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sheet->field()->clear();
    clock.advanceMs(features::GlobalSearchSheet::kDebounceMs);
    spin.until([] { return false; }, 20);
    const QString q = queryOf(n++);
    for (QChar ch : q) type(sheet->field(), ch);
    clock.advanceMs(features::GlobalSearchSheet::kDebounceMs - 1);
    const int before = paints.count;
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    clock.advanceMs(1);  // the debounce hands the text on
    int paintsAtHits = -1;
    const bool ok = spin.until(
        [&] {
          if (paintsAtHits < 0 && sheet->query() == q && !sheet->loading() && !sheet->hits().empty())
            paintsAtHits = paints.count;
          return paintsAtHits >= 0 && paints.count > std::max(paintsAtHits, before);
        },
        10000);
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    if (!ok) {
      state.SkipWithError(("no hits painted for " + q).toStdString().c_str());
      break;
    }
    hits += double(sheet->hits().size());
  }
  state.counters["hits"] = hits / double(std::max<qint64>(n, 1));
  sheet.reset();
  QCoreApplication::processEvents();
  ui::setUiClock(nullptr);
}

void BM_GlobalSearch_ReceiptDigits_UntilPainted(benchmark::State& state) {
  // Two digits: the most receipts a number search meets (12 finds 12, 120-129, 1200-1299, ...).
  globalSearchUntilPainted(state, [](qint64 n) { return QString::number(10 + n % 90); });
}
BENCHMARK(BM_GlobalSearch_ReceiptDigits_UntilPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_GlobalSearch_Name_UntilPainted(benchmark::State& state) {
  globalSearchUntilPainted(state, [](qint64 n) { return QStringLiteral("product %1").arg(10 + n % 90); });
}
BENCHMARK(BM_GlobalSearch_Name_UntilPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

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
