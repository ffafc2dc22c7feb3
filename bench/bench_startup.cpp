// Start-up of the whole program: from process start to the first painted frame of the login
// screen (fonts, theme and catalogues included), on a warm start (the same home folder, run once
// before timing). The program prints the moment itself (ZANVOPOS_EXIT_AFTER_FIRST_PAINT), counted
// from the kernel's start time of its process; the wall time from spawn to exit is reported too.
// Once without a backend configured, and once as a shop's computer starts: with the backend and
// sync addresses set (on this computer, where nothing answers), so the backend client, the upload
// connector and the sync lifecycle are made as they are at every real start.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Run {
  double firstPaintMs = -1;
  double wallMs = -1;
};

Run startOnce(const QString& home, const QString& envFile) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", qEnvironmentVariable("BENCH_QPA", "offscreen"));
  env.insert("ZANVOPOS_EXIT_AFTER_FIRST_PAINT", "LoginScreen");
  env.insert("HOME", home);
  env.insert("XDG_DATA_HOME", home + "/.local/share");
  env.insert("XDG_CONFIG_HOME", home + "/.config");
  env.insert("XDG_CACHE_HOME", home + "/.cache");
  env.insert("ZANVOPOS_ENV_FILE", envFile);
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

void startToFirstPaint(benchmark::State& state, bool withBackend) {
  QTemporaryDir home;
  QString envFile = home.filePath("none.env");
  if (withBackend) {
    envFile = home.filePath("backend.env");
    QFile f(envFile);
    if (!f.open(QIODevice::WriteOnly)) {
      state.SkipWithError("the .env file could not be written");
      return;
    }
    // The discard port of this computer: a request, if any were sent, is refused at once.
    f.write("SUPABASE_URL=http://127.0.0.1:9\n"
            "SUPABASE_ANON_KEY=bench-anon-key\n"
            "POWERSYNC_URL=http://127.0.0.1:9\n");
  }
  startOnce(home.path(), envFile);  // warm: fonts cached, folders and database made
  double paintSum = 0;
  int runs = 0;
  for (auto _ : state) {
    const Run r = startOnce(home.path(), envFile);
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
void BM_StartToFirstPaintOfLogin(benchmark::State& state) { startToFirstPaint(state, false); }
void BM_StartToFirstPaintOfLogin_WithBackend(benchmark::State& state) { startToFirstPaint(state, true); }
BENCHMARK(BM_StartToFirstPaintOfLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToFirstPaintOfLogin_WithBackend)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
