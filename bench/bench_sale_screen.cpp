// The counter screen on a large shop (50,000 products, 90,000 sizes with barcodes, 40
// categories), offscreen, each step measured until the window has painted again:
// - a scan: 13 keys 5 ms apart on the scanner clock and Enter into the scan capture, the size
//   found, added to the cart (stock check included) and the cart pane redrawn;
// - one keystroke in the search field: the catalogue filtered and the grid redrawn, alternately
//   narrowing ("Product 1234" + a digit) and widening again (Backspace).
// A frame is 16 ms; both should stay well under it.
//
// The shop is generated once into the temporary folder (ZANVO_BENCH_SALE_SCREEN_DB chooses the
// file; ZANVO_BENCH_REGENERATE=1 builds it again).
#include "data/counter/CartController.h"
#include "data/shared/Session.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "features/counter/NewSaleScreen.h"
#include "features/counter/ProductBrowser.h"
#include "ui/common/UiClock.h"
#include "ui/router/Router.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ScanCapture.h"
#include "support/ProgramAllocator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QKeyEvent>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zanvo;

namespace {

// A key pressed and released on `w`, as the keyboard (or a scanner) sends it.
void press(QWidget* w, int key, const QString& text = {}) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &up);
}
void type(QWidget* w, QChar ch) { press(w, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : ch.toUpper().unicode(), QString(ch)); }

const QString kShop = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString kUser = QStringLiteral("u-owner");
constexpr int kProducts = 50'000;
constexpr int kCategories = 40;
constexpr int kVersion = 1;  // bump when the generated data changes

QString shopPath() {
  const QString chosen = qEnvironmentVariable("ZANVO_BENCH_SALE_SCREEN_DB");
  return chosen.isEmpty() ? QDir::temp().filePath(QStringLiteral("zanvopos-bench-sale-screen-v%1.db").arg(kVersion)) : chosen;
}

QString id(const char* kind, qint64 n) { return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n); }
// 13 digits, unique per size.
QString barcodeOf(qint64 size) { return QStringLiteral("89640%1").arg(size, 8, 10, QLatin1Char('0')); }

void generate(const QString& path) {
  for (const QString& f : {path, path + "-wal", path + "-shm"}) QFile::remove(f);
  auto store = LocalStore::open(path, appSchema());
  const QString at = QStringLiteral("2024-01-01T00:00:00.000Z");
  store->applyDownloaded([&](SqlExecutor& tx) {
    tx.execute("INSERT INTO shops (id, business_name, business_type) VALUES (?, 'Bench Store', 'grocery')", {kShop});
    tx.execute("INSERT INTO users (id, shop_id, role, full_name, is_active) VALUES (?, ?, 'owner', 'Ali Raza', 1)",
               {kUser, kShop});
    for (int c = 0; c < kCategories; ++c)
      tx.execute("INSERT INTO categories (id, shop_id, name, display_order) VALUES (?, ?, ?, ?)",
                 {id("cat", c), kShop, QStringLiteral("Category %1").arg(c), c});
    for (int p = 0; p < kProducts; ++p) {
      const bool weighed = p % 10 == 0;
      tx.execute("INSERT INTO products (id, shop_id, category_id, name, brand, is_weighed, weighed_unit, "
                 "current_rate_per_unit, current_stock_grams, is_active, track_stock, created_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?)",
                 {id("p", p), kShop, id("cat", p % kCategories), QStringLiteral("Product %1").arg(p),
                  QStringLiteral("Brand %1").arg(p % 97), weighed ? 1 : 0, weighed ? QVariant("kg") : QVariant(),
                  weighed ? QVariant(100.0 + p % 900) : QVariant(), weighed ? QVariant(1'000'000'000) : QVariant(), at});
      if (weighed) continue;
      for (int s = 0; s < 2; ++s) {
        const qint64 size = qint64(p) * 2 + s;
        tx.execute("INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, cost_price, "
                   "stock_quantity, barcode, is_active, display_order, created_at) "
                   "VALUES (?, ?, ?, ?, ?, 40, 1000000000, ?, 1, ?, ?)",
                   {id("v", size), kShop, id("p", p), s ? "Large" : "Small", 50.0 + p % 2000, barcodeOf(size), s, at});
      }
    }
  });
}

bool upToDate(const QString& path) {
  if (qEnvironmentVariableIntValue("ZANVO_BENCH_REGENERATE") == 1 || !QFile::exists(path)) return false;
  try {
    auto store = LocalStore::open(path, appSchema());
    return store->get("SELECT COUNT(*) AS n FROM product_variants").integer("n") == qint64(kProducts) / 10 * 9 * 2;
  } catch (...) {
    return false;
  }
}

// The counter screen over the shop, shown at 1280x800 with every delivery settled.
struct Counter {
  state::ProviderContainer c;
  ui::FakeUiClock clock;
  ui::Router router{[](const QString&) { return std::optional<QString>(); }};
  std::unique_ptr<features::NewSaleScreen> screen;

  Counter() {
    const QString path = shopPath();
    if (!upToDate(path)) {
      std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
      setLocalStore(nullptr);
      generate(path);
    }
    setLocalStore(LocalStore::open(path, appSchema()));
    ui::setUiClock(&clock);
    c.overrideWith(currentShopIdProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                              [](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(kShop); }));
    AuthSession s;
    s.user.id = kUser;
    c.overrideWithValue(currentSessionProvider, std::optional<AuthSession>(s));
    QVariantMap row{{"id", kUser}, {"shop_id", kShop}, {"role", "owner"}, {"full_name", "Ali Raza"}, {"is_active", 1}};
    c.overrideWith(currentUserRowProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                                               [row](state::Ref&, auto sink) { sink.data(row); }));
    ui::ScreenContext ctx;
    ctx.container = &c;
    ctx.router = &router;
    screen = std::make_unique<features::NewSaleScreen>(ctx);
    ctx.host = screen.get();
    screen->resize(1280, 800);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    // The catalogue arrives over a few event-loop turns (products, sizes, categories, deals).
    for (int i = 0; i < 200 && (!screen->catalogue() || screen->browser()->model()->rowCount() == 0); ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
    settle();
  }
  ~Counter() {
    screen.reset();
    QCoreApplication::processEvents();
    ui::setUiClock(nullptr);
    setLocalStore(nullptr);
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Until the screen has painted again: what changed (the window's own update), then, with
  // `whole`, every widget of the window as a forced repaint does. Times go to `spans`.
  struct Spans {
    double settle = 0, repaint = 0;
  };
  Spans spans;
  bool whole = true;
  void frame() {
    QElapsedTimer t;
    t.start();
    settle();
    spans.settle += t.nsecsElapsed() / 1e6;
    if (whole) {
      t.restart();
      screen->repaint();
      spans.repaint += t.nsecsElapsed() / 1e6;
    }
  }
  CartController& cart() { return c.read(cartProvider); }
};

// Where a step's time went, in ms per step: the keys handled (the cart or the filter
// changed), the event-loop turns that follow (the window painting what changed), and the forced
// repaint of the whole window.
void report(benchmark::State& state, const Counter& counter, double keys, qint64 steps) {
  const double n = double(std::max<qint64>(1, steps));
  state.counters["keys_ms"] = keys / n;
  state.counters["settle_ms"] = counter.spans.settle / n;
  state.counters["repaint_ms"] = counter.spans.repaint / n;
}

void BM_SaleScreen_ScanToCart(benchmark::State& state) {
  Counter counter;
  if (!counter.screen->catalogue()) {
    state.SkipWithError("the catalogue did not arrive");
    return;
  }
  counter.whole = state.range(0) != 0;
  ui::ScanCapture* capture = counter.screen->scanCapture();
  qint64 n = 0;
  double keys = 0;
  counter.spans = {};
  for (auto _ : state) {
    // Sizes spread over the shop; every 20 scans the cart starts again.
    const qint64 product = 1 + (n * 7919) % kProducts;
    const qint64 size = (product % 10 == 0 ? product + 1 : product) * 2 + n % 2;
    const QString code = barcodeOf(size);
    if (n % 20 == 0) {
      state.PauseTiming();
      const auto spans = counter.spans;
      counter.cart().clear();
      counter.clock.advanceMs(1000);
      counter.frame();
      counter.spans = spans;  // not a step
      state.ResumeTiming();
    }
    ++n;
    QElapsedTimer t;
    t.start();
    capture->setFocus();
    for (QChar ch : code) {
      counter.clock.advanceMs(5);
      type(capture, ch);
    }
    press(capture, Qt::Key_Return, QStringLiteral("\r"));
    keys += t.nsecsElapsed() / 1e6;
    counter.frame();
    counter.clock.advanceMs(1000);  // the next scan is a new burst
  }
  state.counters["cart_lines"] = double(counter.cart().state().items.size());
  report(state, counter, keys, n);
}
BENCHMARK(BM_SaleScreen_ScanToCart)->ArgName("wholeWindow")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_SaleScreen_SearchKeystroke(benchmark::State& state) {
  Counter counter;
  if (!counter.screen->catalogue()) {
    state.SkipWithError("the catalogue did not arrive");
    return;
  }
  counter.whole = state.range(0) != 0;
  QLineEdit* field = counter.screen->browser()->searchField();
  field->setFocus();
  for (QChar ch : QStringLiteral("Product 123")) type(field, ch);
  counter.frame();
  bool narrow = true;
  counter.spans = {};
  double keys = 0;
  qint64 n = 0;
  for (auto _ : state) {
    counter.clock.advanceMs(300);  // a person's typing, not a scanner's burst
    QElapsedTimer t;
    t.start();
    if (narrow) type(field, QLatin1Char('4'));
    else press(field, Qt::Key_Backspace);
    keys += t.nsecsElapsed() / 1e6;
    counter.frame();
    narrow = !narrow;
    ++n;
  }
  state.counters["rows_shown"] = double(counter.screen->browser()->model()->rowCount());
  report(state, counter, keys, n);
}
BENCHMARK(BM_SaleScreen_SearchKeystroke)->ArgName("wholeWindow")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  zanvo::bench::useProgramAllocator();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ui::applyAppTheme(ui::ThemeMode::light);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
