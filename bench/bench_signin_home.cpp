// Sign-in to home, end to end, as the program does it: start-up over a fresh local folder (an
// empty database, no session), the real login screen (offscreen), the phone and password typed,
// then timed from the click on Sign in to the home page painted with the first sync of the shop
// complete (a paint of the home page seen, and what the event loop had queued then painted too).
// The shop is the demo shop with months of history, synced over a 90-day window: the sales,
// refunds and stock moves the home's figures, top sellers and recent sales are read from, from
// the local backend started once with its own password rounds (the sign-in pays the server's key
// derivation as a user does).
//
// Reported: the wall time of each sign-in (the benchmark's time), the CPU time this process spent
// on it (`client_cpu_ms`, every thread of the program's side; the server is another process), and
// the wall time split at the moment the session arrives (`to_session_ms`, `session_to_home_ms`).
#include "support/SignInProgram.h"

#include <benchmark/benchmark.h>

using namespace zanvo;
using namespace zanvo::bench;

namespace {

Backend& localBackend() {
  static Backend b(Backend::Demo{{"--demo-history", "--sync-window-days", "90"}});
  return b;
}

void BM_SignInToHome(benchmark::State& state) {
  Backend& b = localBackend();
  if (!b.error.isEmpty()) {
    state.SkipWithError(b.error.toStdString().c_str());
    for (auto _ : state) {
    }
    return;
  }
  double cpuSum = 0, sessionSum = 0, afterSum = 0;
  int runs = 0;
  for (auto _ : state) {
    Program program;
    if (!program.start(b)) {
      state.SkipWithError("the login screen was not shown");
      break;
    }
    const QDateTime clickedAt = QDateTime::currentDateTimeUtc();
    QElapsedTimer wall;
    const double cpu0 = cpuMs();
    wall.start();
    QTest::mouseClick(program.signInButton, Qt::LeftButton);
    // The moment the session is there splits the wait: before it the server's (the identity
    // look-up, the password's key derivation), after it mostly the program's (the first sync,
    // the home page built).
    double sessionMs = -1;
    ScreenPaints homePaints("DashboardScreen");
    const bool home = spinUntil([&] {
      if (sessionMs < 0 && backend().currentSession()) sessionMs = double(wall.nsecsElapsed()) / 1e6;
      return program.homeShownAndSynced() && homePaints.count > 0;
    });
    // What the last delivery asked to be painted is painted before the clock stops.
    QCoreApplication::processEvents();
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpu = cpuMs() - cpu0;
    if (!home) {
      program.stop(clickedAt);
      state.SkipWithError("home with the first sync complete was not reached");
      break;
    }
    state.SetIterationTime(wallMs / 1000.0);
    cpuSum += cpu;
    sessionSum += sessionMs;
    afterSum += wallMs - sessionMs;
    ++runs;
    program.stop(clickedAt);
  }
  const double n = std::max(runs, 1);
  state.counters["client_cpu_ms"] = cpuSum / n;
  state.counters["to_session_ms"] = sessionSum / n;
  state.counters["session_to_home_ms"] = afterSum / n;
}
BENCHMARK(BM_SignInToHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return zanvo::bench::signInBenchMain(argc, argv); }
