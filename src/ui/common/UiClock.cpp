#include "ui/common/UiClock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QPointer>

namespace zanvo::ui {

namespace {
class QtHandle : public TimerHandle {
public:
  explicit QtHandle(QTimer* t) : timer_(t) {}
  // Stopped at once: a deferred delete may wait past the timeout (no event loop turn yet), and
  // the timer must not call into an owner that is already gone.
  ~QtHandle() override {
    if (!timer_) return;
    timer_->stop();
    timer_->deleteLater();
  }
private:
  QPointer<QTimer> timer_;
};

class SystemClock : public UiClock {
public:
  SystemClock() { elapsed_.start(); }
  qint64 nowMicros() const override { return elapsed_.nsecsElapsed() / 1000; }
  std::unique_ptr<TimerHandle> after(int ms, std::function<void()> fn) override {
    auto* t = new QTimer();
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, t, [fn = std::move(fn)] { fn(); });
    t->start(ms);
    return std::make_unique<QtHandle>(t);
  }
private:
  QElapsedTimer elapsed_;
};

UiClock* g_clock = nullptr;
}  // namespace

UiClock& systemUiClock() {
  static SystemClock clock;
  return clock;
}
UiClock& uiClock() { return g_clock ? *g_clock : systemUiClock(); }
void setUiClock(UiClock* clock) { g_clock = clock; }

class FakeUiClock::Handle : public TimerHandle {
public:
  Handle(FakeUiClock* c, quint64 id) : clock_(c), id_(id) {}
  ~Handle() override { clock_->timers_.erase(id_); }
private:
  FakeUiClock* clock_;
  quint64 id_;
};

std::unique_ptr<TimerHandle> FakeUiClock::after(int ms, std::function<void()> fn) {
  const quint64 id = nextId_++;
  timers_[id] = {now_ + qint64(ms) * 1000, std::move(fn)};
  return std::make_unique<Handle>(this, id);
}

void FakeUiClock::advanceMicros(qint64 us) {
  const qint64 target = now_ + us;
  for (;;) {
    // Fire due timers in order of their due time.
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.first <= target && (due == timers_.end() || it->second.first < due->second.first)) due = it;
    if (due == timers_.end()) break;
    now_ = due->second.first;
    auto fn = std::move(due->second.second);
    timers_.erase(due);
    fn();
  }
  now_ = target;
}

}  // namespace zanvo::ui
