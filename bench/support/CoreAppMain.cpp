// The main of the benchmarks that want a QCoreApplication around them (its event loop, the
// program's folder) and nothing else set up first. A benchmark that needs more (a widget
// application, a fixed clock, files removed afterwards) writes its own main instead.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#ifdef ZANVO_BENCH_PROGRAM_ALLOCATOR
#include "support/ProgramAllocator.h"
#endif

int main(int argc, char** argv) {
#ifdef ZANVO_BENCH_PROGRAM_ALLOCATOR
  zanvo::bench::useProgramAllocator();
#endif
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // A mistyped flag would otherwise run every benchmark of the program.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
