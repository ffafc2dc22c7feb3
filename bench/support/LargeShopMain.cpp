// The main of the benchmarks that read the large shop: the shop's time zone, then the program's
// clock fixed at the evening its data ends, before anything reads the time.
#include "data/shared/Clock.h"
#include "data/shared/Store.h"
#include "support/LargeShop.h"
#include "support/ProgramAllocator.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

int main(int argc, char** argv) {
  using namespace zanvo;
  bench::useProgramAllocator();
  bench::useShopTimeZone();
  QCoreApplication app(argc, argv);
  setClock(std::make_shared<FixedClock>(bench::largeShopNow()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setLocalStore(nullptr);
  return 0;
}
