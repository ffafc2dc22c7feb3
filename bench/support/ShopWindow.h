#pragma once
// The program's window on the large shop, as bench_shell and bench_big_shop drive it: the root
// view, the shell and the screens as the program makes them, over the real store; only the
// session, the app lock and the sync status are fixed (signed in as the owner, unlocked,
// synced). Offscreen at 1280x800 unless QT_QPA_PLATFORM says otherwise.
#include "app/PosApp.h"
#include "data/auth/AppLock.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/sync/SyncStatusProviders.h"
#include "features/dashboard/DashboardScreen.h"
#include "platform/backend/BackendClient.h"
#include "platform/prefs/Preferences.h"
#include "support/LargeShop.h"
#include "ui/common/Text.h"
#include "ui/shell/AppShell.h"
#include "ui/sync/SyncFeed.h"
#include "ui/widgets/Tappable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <unistd.h>

namespace zanvo::bench {

inline const QString kShopOwner = QStringLiteral("u-owner");

inline double cpuClockMs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
inline double threadCpuMs() { return cpuClockMs(CLOCK_THREAD_CPUTIME_ID); }
inline double processCpuMs() { return cpuClockMs(CLOCK_PROCESS_CPUTIME_ID); }

inline double residentMb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const auto fields = f.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// A backend client whose session is the owner's.
class OwnerSignedIn : public PlaceholderBackendClient {
public:
  std::optional<AuthSession> currentSession() const override {
    AuthSession s;
    s.accessToken = QStringLiteral("t");
    s.user.id = kShopOwner;
    return s;
  }
};

// Counts the paints of `root` and the widgets inside it, and every timer event by receiver.
class EventCount : public QObject {
public:
  EventCount() { qApp->installEventFilter(this); }
  ~EventCount() override { qApp->removeEventFilter(this); }
  QWidget* root = nullptr;
  int paints = 0;
  std::map<QByteArray, int> timers;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (root && (w == root || root->isAncestorOf(w))) ++paints;
    } else if (e->type() == QEvent::Timer) {
      QByteArray name = o->metaObject()->className();
      if (!o->objectName().isEmpty()) name += "#" + o->objectName().toUtf8();
      if (o->parent()) name += " in " + QByteArray(o->parent()->metaObject()->className());
      ++timers[name];
    }
    return false;
  }
  int timerCount() const {
    int n = 0;
    for (const auto& [_, c] : timers) n += c;
    return n;
  }
};

// The event loop turned until `done`, sleeping a little between turns with nothing to do (the
// read worker runs meanwhile); false when `timeoutMs` ran out first. Each turn is timed on the
// wall clock (what the user waits, the scheduler's delays beside a CPU hog included) and in the
// UI thread's CPU time (the program's own work in it): the longest of each is kept.
struct Spin {
  double longestMs = 0;
  double longestCpuMs = 0;
  bool until(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer all;
    all.start();
    while (!done()) {
      if (all.elapsed() > timeoutMs) return false;
      QElapsedTimer step;
      step.start();
      const double cpu0 = threadCpuMs();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      longestMs = std::max(longestMs, double(step.nsecsElapsed()) / 1e6);
      longestCpuMs = std::max(longestCpuMs, threadCpuMs() - cpu0);
      if (!done()) QThread::usleep(200);
    }
    return true;
  }
};

inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  Spin s;
  return s.until(done, timeoutMs);
}

// The event loop as the program runs it, for `ms`.
inline void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A press and release at the middle of `w`, as a mouse gives them.
inline void tap(QWidget* w) {
  const QPointF at = QPointF(w->rect().center());
  const QPointF global = QPointF(w->mapToGlobal(at.toPoint()));
  QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

// The owner's window on the large shop, at "/home" once it has loaded and painted.
struct ShopWindow {
  std::unique_ptr<state::ProviderContainer> c = std::make_unique<state::ProviderContainer>();
  ui::SyncFeed feed;
  std::unique_ptr<app::PosApp> app;

  ShopWindow() {
    c->overrideWith(currentShopIdProvider,
                    std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                        [](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(kLargeShopId); }));
    QVariantMap row{{"id", kShopOwner},        {"shop_id", kLargeShopId}, {"role", "owner"},
                    {"full_name", "Ali Raza"}, {"is_active", 1},          {"deleted_at", QVariant()}};
    c->overrideWith(currentUserRowProvider,
                    std::function<void(state::Ref&, state::StreamSink<std::optional<QVariantMap>>)>(
                        [row](state::Ref&, auto sink) { sink.data(row); }));
    c->overrideWith(authStateChangesProvider,
                    std::function<void(state::Ref&, state::StreamSink<AuthStateChange>)>([](state::Ref&, auto) {}));
    SyncStatus synced;
    synced.connected = true;
    synced.hasSynced = true;
    synced.lastSyncedAt = zanvo::clock().now();
    c->overrideWith(syncStatusProvider, std::function<void(state::Ref&, state::StreamSink<SyncStatus>)>(
                                            [synced](state::Ref&, auto sink) { sink.data(synced); }));
    c->overrideWith(appLockProvider, std::function<std::unique_ptr<AppLock>(state::Ref&)>([](state::Ref&) {
                      AppLock::Deps d;
                      d.currentUserId = [] { return std::optional<QString>(kShopOwner); };
                      d.prefs = []() -> Preferences& { return preferences(); };
                      auto lock = std::make_unique<AppLock>(d);
                      lock->reload(kShopOwner);
                      return lock;
                    }));
    feed.setStatus(synced);
    app::PosAppOptions o;
    o.checkForUpdates = false;
    o.feed = &feed;
    app = std::make_unique<app::PosApp>(*c, o);
    app->resize(1280, 800);
    app->show();
  }
  ~ShopWindow() {
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  ui::AppShell* shell() const { return app->shell(); }
  QWidget* page() const { return shell() ? shell()->page() : nullptr; }

  // The home page shown, its figures in and painted.
  bool homeReady() {
    EventCount paints;
    return spinUntil([&] {
      auto* home = dynamic_cast<features::dashboard::DashboardScreen*>(page());
      if (!home || home->isLoading()) return false;
      if (!paints.root) {
        paints.root = home;
        home->update();
      }
      return paints.paints > 0;
    });
  }

  // The sidebar's entry labelled by the text key `labelKey`, as it is shown.
  ui::Tappable* entry(const QString& labelKey) const {
    const QString label = ui::tk(labelKey);
    for (auto* row : shell()->findChildren<ui::Tappable*>(QStringLiteral("navRow")))
      if (row->property("navLabel").toString() == label && row->isVisible()) return row;
    return nullptr;
  }
};

}  // namespace zanvo::bench
