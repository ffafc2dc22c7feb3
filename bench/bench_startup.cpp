// Start-up of the whole program: from process start to the first painted frame of the login
// screen (fonts, theme and catalogues included), on a warm start (the same home folder, run once
// before timing). The program prints the moment itself (ZANVOPOS_EXIT_AFTER_FIRST_PAINT), counted
// from the kernel's start time of its process; the wall time from spawn to exit is reported too.
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Run {
  double firstPaintMs = -1;
  double wallMs = -1;
};

Run startOnce(const QString& home) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", qEnvironmentVariable("BENCH_QPA", "offscreen"));
  env.insert("ZANVOPOS_EXIT_AFTER_FIRST_PAINT", "LoginScreen");
  env.insert("HOME", home);
  env.insert("XDG_DATA_HOME", home + "/.local/share");
  env.insert("XDG_CONFIG_HOME", home + "/.config");
  env.insert("XDG_CACHE_HOME", home + "/.cache");
  env.insert("ZANVOPOS_ENV_FILE", home + "/none.env");
  p.setProcessEnvironment(env);
  QElapsedTimer wall;
  wall.start();
  p.start(ZANVO_APP_BIN, {});
  Run r;
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.wallMs = double(wall.nsecsElapsed()) / 1e6;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (line.startsWith("first-paint ")) r.firstPaintMs = line.split(' ').value(1).toDouble();
  return r;
}

void BM_StartToFirstPaintOfLogin(benchmark::State& state) {
  QTemporaryDir home;
  startOnce(home.path());  // warm: fonts cached, folders and database made
  double paintSum = 0;
  int runs = 0;
  for (auto _ : state) {
    const Run r = startOnce(home.path());
    if (r.firstPaintMs < 0) {
      state.SkipWithError("the program did not report its first paint");
      return;
    }
    state.SetIterationTime(r.firstPaintMs / 1000.0);
    paintSum += r.firstPaintMs;
    state.counters["wall_to_exit_ms"] = r.wallMs;
    ++runs;
  }
  state.counters["first_paint_ms"] = paintSum / std::max(runs, 1);
}
BENCHMARK(BM_StartToFirstPaintOfLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
