// Memory of the program while the global search is used: 200 different searches typed into
// the search sheet over a shop of 50,000 products, against the level after the first search.
// Reports the process's resident size, the heap in use, the provider nodes and the search
// providers alive. The container lets go of a search the sheet no longer shows, so all four
// come back to where the first search left them.
#include "data/search/GlobalSearch.h"
#include "data/shared/Session.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "features/search/GlobalSearchSheet.h"
#include "ui/common/UiClock.h"
#include "support/ProgramAllocator.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

using namespace zanvo;

namespace {

double residentMb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double heapInUseMb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

void fillShop(LocalStore& db) {
  const char* const words[] = {"Tapal", "Lipton", "Shan", "National", "Dalda", "Sufi", "Olpers", "Nestle", "Knorr"};
  const char* const kinds[] = {"Tea", "Oil", "Ghee", "Masala", "Milk", "Soap", "Biscuit", "Juice", "Rice", "Flour"};
  db.applyDownloaded([&](SqlExecutor& tx) {
    for (int i = 0; i < 50'000; ++i)
      tx.execute(QStringLiteral("INSERT INTO products(id, shop_id, category_id, name, brand, is_weighed, is_active, "
                                "track_stock) VALUES (?, 's1', 'c1', ?, ?, 0, 1, 1)"),
                 {QStringLiteral("p%1").arg(i), QStringLiteral("%1 %2 %3").arg(words[i % 9], kinds[i % 10]).arg(i),
                  QString::fromLatin1(words[(i / 9) % 9])});
  });
}

void BM_GlobalSearch_TwoHundredSearches(benchmark::State& state) {
  QTemporaryDir dir;
  setLocalStore(LocalStore::open(dir.filePath(QStringLiteral("pos_app.db")), appSchema()));
  fillShop(localStore());
  state::ProviderContainer container;
  container.overrideWith(currentShopIdProvider,
                         std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                             [](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(QString("s1")); }));
  ui::FakeUiClock clock;
  ui::setUiClock(&clock);
  for (auto _ : state) {
    features::GlobalSearchSheet sheet(container, [](const QString&) {});
    auto type = [&](const QString& text) {
      sheet.field()->setText(text);
      emit sheet.field()->textEdited(text);
      clock.advanceMs(features::GlobalSearchSheet::kDebounceMs);
      // The read worker answers on a later turn.
      while (sheet.loading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QCoreApplication::processEvents();
    };
    type(QStringLiteral("tapal tea"));
    const double rss1 = residentMb(), heap1 = heapInUseMb();
    const double nodes1 = double(container.nodeCount()), members1 = double(globalSearchProvider.memberCount());
    const char* const stems[] = {"tap", "lip", "sha", "nat", "dal", "suf", "olp", "nes", "kno", "tea"};
    for (int i = 0; i < 200; ++i) type(QStringLiteral("%1 %2").arg(stems[i % 10]).arg(i));
    state.counters["rss_first_MB"] = rss1;
    state.counters["rss_after_200_MB"] = residentMb();
    state.counters["heap_first_MB"] = heap1;
    state.counters["heap_after_200_MB"] = heapInUseMb();
    state.counters["nodes_first"] = nodes1;
    state.counters["nodes_after_200"] = double(container.nodeCount());
    state.counters["searches_first"] = members1;
    state.counters["searches_after_200"] = double(globalSearchProvider.memberCount());
  }
  ui::setUiClock(nullptr);
  setLocalStore(nullptr);
}
BENCHMARK(BM_GlobalSearch_TwoHundredSearches)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  zanvo::bench::useProgramAllocator();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
