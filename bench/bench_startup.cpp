// Start-up of the whole program: from process start to the first painted frame of the login
// screen (fonts, theme and catalogues included), on a warm start (the same home folder, run once
// before timing). The program prints the moment itself (ZANVOPOS_EXIT_AFTER_FIRST_PAINT), counted
// from the kernel's start time of its process; the wall time from spawn to exit is reported too.
// Once without a backend configured, and once as a shop's computer starts: with the backend and
// sync addresses set (on this computer, where nothing answers), so the backend client, the upload
// connector and the sync lifecycle are made as they are at every real start.
//
// The window goes to an X server, as on a shop's computer: an Xvfb of the benchmark's own, so
// the X connection, the xcb platform and its plugins, fontconfig's font set and the window's
// first expose are in the time. `xcb` says which way a run went (1: an X server; 0: offscreen,
// when BENCH_QPA=offscreen or no Xvfb is installed). Beside the time, every thread's CPU time
// until the first paint (`first_paint_cpu_ms`), as the program counts it.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

namespace {

// An X server on a display of its own, for as long as the benchmark runs.
class XServer {
public:
  XServer() {
    if (qEnvironmentVariable("BENCH_QPA") == "offscreen" || QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
    // -displayfd: the server picks a free display and writes its number once it takes connections.
    p_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!p_.waitForStarted(5000)) return;
    QElapsedTimer t;
    t.start();
    while (!p_.canReadLine() && t.elapsed() < 10000) p_.waitForReadyRead(200);
    const QByteArray n = p_.readLine().trimmed();
    if (!n.isEmpty()) display_ = ":" + QString::fromLatin1(n);
  }
  ~XServer() {
    if (p_.state() == QProcess::NotRunning) return;
    p_.terminate();
    if (!p_.waitForFinished(3000)) p_.kill();
    p_.waitForFinished();
  }
  // Empty when there is none: the program then runs offscreen.
  const QString& display() const { return display_; }

private:
  QProcess p_;
  QString display_;
};

XServer& xServer() {
  static XServer x;
  return x;
}

struct Run {
  double firstPaintMs = -1;
  double cpuMs = -1;
  double wallMs = -1;
};

Run startOnce(const QString& home, const QString& envFile) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!xServer().display().isEmpty()) {
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", xServer().display());
  } else {
    env.insert("QT_QPA_PLATFORM", "offscreen");
  }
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
    else if (line.startsWith("first-paint-cpu ")) r.cpuMs = line.split(' ').value(1).toDouble();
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
  double paintSum = 0, cpuSum = 0;
  int runs = 0;
  for (auto _ : state) {
    const Run r = startOnce(home.path(), envFile);
    if (r.firstPaintMs < 0) {
      state.SkipWithError("the program did not report its first paint");
      return;
    }
    state.SetIterationTime(r.firstPaintMs / 1000.0);
    paintSum += r.firstPaintMs;
    cpuSum += r.cpuMs;
    state.counters["wall_to_exit_ms"] = r.wallMs;
    ++runs;
  }
  state.counters["first_paint_ms"] = paintSum / std::max(runs, 1);
  state.counters["first_paint_cpu_ms"] = cpuSum / std::max(runs, 1);
  state.counters["xcb"] = xServer().display().isEmpty() ? 0 : 1;
}
void BM_StartToFirstPaintOfLogin(benchmark::State& state) { startToFirstPaint(state, false); }
void BM_StartToFirstPaintOfLogin_WithBackend(benchmark::State& state) { startToFirstPaint(state, true); }
BENCHMARK(BM_StartToFirstPaintOfLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToFirstPaintOfLogin_WithBackend)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
