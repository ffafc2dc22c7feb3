// A big shop's new till: from the click on Sign in until the home page has painted with the
// shop's first sync complete, as bench_signin_home times it (start-up over a fresh local folder,
// the real login screen offscreen, the real local backend as a process of its own), but the shop
// holds 50,000 products with a size each besides its starter products. The shop is put into the
// backend once, through its data API, before the first run; every run starts from an empty folder.
//
// Reported: the wall time (the benchmark's time); `rows_per_s`, the shop's products and sizes
// over that time; `first_row_ms`, when the first product reached its table; `to_session_ms`;
// `client_cpu_ms`, the CPU time of every thread of the program's side; `ui_cpu_ms`, the UI
// thread's share of it; and
// `ui_longest_cpu_ms`, the UI thread's longest stretch of its own CPU time without a turn of its
// event loop (a timer due every 2 ms ticks at each turn; the CPU the thread used between two
// ticks is one stretch), which beside a CPU hog excludes the time the scheduler kept it waiting.
#include "support/SignInProgram.h"

#include <QJsonDocument>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace zanvo;
using namespace zanvo::bench;

namespace {

constexpr int kProducts = 50000;

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// 50,000 products, each with one size, posted in batches as a shop's catalogue import would.
QString addCatalogue(LocalServerProcess& server, const QString& token, const QString& shopId) {
  const QString at = QStringLiteral("2026-01-01T08:00:00.000Z");
  constexpr int kBatch = 1000;
  for (int first = 0; first < kProducts; first += kBatch) {
    QJsonArray products, sizes;
    for (int i = first; i < first + kBatch; ++i) {
      const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      products.append(QJsonObject{{"id", id}, {"shop_id", shopId}, {"name", QStringLiteral("Product %1 basmati rice").arg(i)},
                                  {"brand", "Guard"}, {"is_weighed", 0}, {"is_active", 1}, {"track_stock", 1},
                                  {"current_stock_grams", 0}, {"created_at", at}, {"updated_at", at}});
      sizes.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"shop_id", shopId}, {"product_id", id},
                               {"size_label", "1 kg"}, {"selling_price", 100 + i % 500}, {"cost_price", 80 + i % 400},
                               {"barcode", QStringLiteral("89%1").arg(i, 11, 10, QChar('0'))}, {"stock_quantity", i % 90},
                               {"low_stock_threshold", 5}, {"display_order", 0}, {"is_active", 1}, {"created_at", at},
                               {"updated_at", at}});
    }
    for (const auto& [table, rows] : {std::pair{QStringLiteral("products"), products}, std::pair{QStringLiteral("product_variants"), sizes}}) {
      const auto r = server.request("POST", "/rest/v1/" + table, QJsonDocument(rows).toJson(QJsonDocument::Compact), token,
                                    {{"Prefer", "return=minimal"}});
      if (r.status != 201) return table + " were not added: " + QString::fromUtf8(r.body.left(400));
    }
  }
  return {};
}

Backend& bigShopBackend() {
  static Backend b(addCatalogue);
  return b;
}

// The UI thread's longest stretch of its own CPU time between two turns of its event loop.
struct UiStretch {
  QTimer timer;
  double lastCpu = 0;
  double longest = 0;
  UiStretch() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const double now = threadCpuMs();
      longest = std::max(longest, now - lastCpu);
      lastCpu = now;
    });
  }
  void start() {
    lastCpu = threadCpuMs();
    timer.start();
  }
  double stop() {
    timer.stop();
    return std::max(longest, threadCpuMs() - lastCpu);
  }
};

void BM_BigShopSignInToHome(benchmark::State& state) {
  Backend& b = bigShopBackend();
  if (!b.error.isEmpty()) {
    state.SkipWithError(b.error.toStdString().c_str());
    for (auto _ : state) {
    }
    return;
  }
  double cpuSum = 0, uiCpuSum = 0, sessionSum = 0, firstRowSum = 0, rowsPerSSum = 0, uiLongest = 0;
  int runs = 0;
  for (auto _ : state) {
    Program program;
    if (!program.start(b)) {
      state.SkipWithError("the login screen was not shown");
      break;
    }
    const QDateTime clickedAt = QDateTime::currentDateTimeUtc();
    UiStretch ui;
    QElapsedTimer wall;
    const double cpu0 = cpuMs();
    const double uiCpu0 = threadCpuMs();
    wall.start();
    ui.start();
    QTest::mouseClick(program.signInButton, Qt::LeftButton);
    double sessionMs = -1, firstRowMs = -1;
    QElapsedTimer sinceLook;
    sinceLook.start();
    ScreenPaints homePaints("DashboardScreen");
    const bool home = spinUntil([&] {
      if (sessionMs < 0 && backend().currentSession()) sessionMs = double(wall.nsecsElapsed()) / 1e6;
      // Looked at every 100 ms, on one index page: not a cost the sign-in would notice.
      if (firstRowMs < 0 && hasLocalStore() && sinceLook.elapsed() >= 100) {
        sinceLook.restart();
        if (localStore().getOptional("SELECT 1 FROM products LIMIT 1")) firstRowMs = double(wall.nsecsElapsed()) / 1e6;
      }
      return program.homeShownAndSynced() && homePaints.count > 0;
    }, 300000);
    QCoreApplication::processEvents();
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpu = cpuMs() - cpu0;
    const double uiCpu = threadCpuMs() - uiCpu0;
    const double longest = ui.stop();
    if (!home) {
      program.stop(clickedAt);
      state.SkipWithError("home with the first sync complete was not reached");
      break;
    }
    const qint64 rows = localStore().get("SELECT (SELECT count(*) FROM products) + (SELECT count(*) FROM product_variants) AS n").integer("n");
    if (rows < 2 * kProducts) {
      program.stop(clickedAt);
      state.SkipWithError("the shop's catalogue was not all there at home");
      break;
    }
    state.SetIterationTime(wallMs / 1000.0);
    cpuSum += cpu;
    uiCpuSum += uiCpu;
    sessionSum += sessionMs;
    firstRowSum += firstRowMs < 0 ? wallMs : firstRowMs;
    rowsPerSSum += double(rows) / (wallMs / 1000.0);
    uiLongest = std::max(uiLongest, longest);
    ++runs;
    program.stop(clickedAt);
  }
  const double n = std::max(runs, 1);
  state.counters["client_cpu_ms"] = cpuSum / n;
  state.counters["ui_cpu_ms"] = uiCpuSum / n;
  state.counters["to_session_ms"] = sessionSum / n;
  state.counters["first_row_ms"] = firstRowSum / n;
  state.counters["rows_per_s"] = rowsPerSSum / n;
  state.counters["ui_longest_cpu_ms"] = uiLongest;
}
BENCHMARK(BM_BigShopSignInToHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return zanvo::bench::signInBenchMain(argc, argv); }
