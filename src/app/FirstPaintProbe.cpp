#include "app/FirstPaintProbe.h"
#include "app/Startup.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace zanvo::app {

namespace {

// Milliseconds since the process started, from the kernel's start time of this process.
double msSinceProcessStart() {
  QFile stat("/proc/self/stat");
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  // Field 22 (starttime, in clock ticks since boot) comes after the command name in brackets.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 20) return -1;
  const double startTicks = fields[19].toDouble();
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
  return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

class Probe : public QObject {
public:
  explicit Probe(QByteArray screen, QObject* parent) : QObject(parent), screen_(std::move(screen)) {}

  bool eventFilter(QObject* o, QEvent* e) override {
    if (done_ || e->type() != QEvent::Paint) return false;
    for (QObject* p = o; p; p = p->parent()) {
      if (QByteArray(p->metaObject()->className()).endsWith(screen_)) {
        done_ = true;
        // The paint of this event finishes first; the line is printed on the next turn.
        QTimer::singleShot(0, qApp, [this] {
          timespec cpu{};
          clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
          std::printf("first-paint %.1f %s\n", msSinceProcessStart(), screen_.constData());
          // Every thread's CPU time until then: what a start costs a loaded machine.
          std::printf("first-paint-cpu %.1f\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
          std::printf("process %lld\n", static_cast<long long>(getpid()));
          std::fflush(stdout);
          // ZANVOPOS_RESTART_ONCE names a marker file: the first run that finds it missing makes
          // it and restarts as the program's own restart does, the next one exits.
          const QString marker = qEnvironmentVariable("ZANVOPOS_RESTART_ONCE");
          if (!marker.isEmpty() && !QFile::exists(marker)) {
            QFile f(marker);
            if (f.open(QIODevice::WriteOnly)) f.close();
            reloadPage();
            return;
          }
          QCoreApplication::exit(0);
        });
        break;
      }
    }
    return false;
  }

private:
  QByteArray screen_;
  bool done_ = false;
};

// Watches the application's events for the first paint of a widget inside `window`.
class AfterPaint : public QObject {
public:
  AfterPaint(QWidget* window, std::function<void()> fn) : QObject(window), window_(window), fn_(std::move(fn)) {
    qApp->installEventFilter(this);
    // Once the turn that made the window is over, a window that was not shown has nothing to
    // wait for. One started minimised waits for its first paint, when it is first looked at.
    QTimer::singleShot(0, this, [this] {
      if (!window_->isVisible()) run();
    });
  }
  ~AfterPaint() override {
    if (qApp) qApp->removeEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (painted_ || e->type() != QEvent::Paint || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (w != window_ && !window_->isAncestorOf(w)) return false;
    painted_ = true;
    // This paint finishes and the frame is flushed first.
    QTimer::singleShot(0, this, [this] { run(); });
    return false;
  }

private:
  void run() {
    if (!fn_) return;
    auto fn = std::move(fn_);
    fn_ = nullptr;
    deleteLater();
    fn();
  }
  QWidget* window_;
  std::function<void()> fn_;
  bool painted_ = false;
};

}  // namespace

void afterFirstPaint(QWidget* window, std::function<void()> fn) { new AfterPaint(window, std::move(fn)); }

void installFirstPaintProbe(QApplication& app) {
  QByteArray screen = qgetenv("ZANVOPOS_EXIT_AFTER_FIRST_PAINT");
  if (screen.isEmpty()) return;
  if (screen == "1") screen = "LoginScreen";
  app.installEventFilter(new Probe(screen, &app));
}

}  // namespace zanvo::app
