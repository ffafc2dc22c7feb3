/*
 * Supplies the two session clocks: a process-wide one on QElapsedTimer and QTimer, and one whose
 * time moves when advanceMs is called. Both return a handle that must be kept for as long as the
 * callback should still run. The first calls back from the event loop, the second from inside
 * advanceMs.
 */
#include "platform/backend/SessionClock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <limits>

namespace zanvo {

namespace {

class QtTimer : public SessionTimer {
public:
  explicit QtTimer(QTimer* t) : timer_(t) {}
  // Stopped at once: the owner that armed it may be going away.
  ~QtTimer() override {
    if (!timer_) return;
    timer_->stop();
    // Not deleted directly: the handle may be dropped from within the timer's own callback, while
    // the QTimer is still emitting.
    timer_->deleteLater();
  }

private:
  QPointer<QTimer> timer_;
};

class SystemSessionClock : public SessionClock {
public:
  SystemSessionClock() { elapsed_.start(); }
  qint64 nowMs() const override { return elapsed_.elapsed(); }
  std::unique_ptr<SessionTimer> after(qint64 ms, std::function<void()> fn) override {
    auto* t = new QTimer();
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, t, [fn = std::move(fn)] { fn(); });
    // QTimer takes an int, so a negative delay becomes 0 and a larger one is cut to the int
    // maximum.
    t->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    return std::make_unique<QtTimer>(t);
  }

private:
  QElapsedTimer elapsed_;
};

}  // namespace

SessionClock& systemSessionClock() {
  static SystemSessionClock clock;
  return clock;
}

class FakeSessionClock::Handle : public SessionTimer {
public:
  Handle(FakeSessionClock* c, quint64 id) : clock_(c), id_(id) {}
  // Erasing an id that has already fired does nothing, as ids are not reused. The clock must
  // outlive its handles.
  ~Handle() override { clock_->timers_.erase(id_); }

private:
  FakeSessionClock* clock_;
  quint64 id_;
};

std::unique_ptr<SessionTimer> FakeSessionClock::after(qint64 ms, std::function<void()> fn) {
  const quint64 id = nextId_++;
  timers_[id] = {now_ + std::max<qint64>(ms, 0), std::move(fn)};
  return std::make_unique<Handle>(this, id);
}

std::optional<qint64> FakeSessionClock::nextDueMs() const {
  std::optional<qint64> due;
  for (const auto& [id, t] : timers_)
    if (!due || t.first < *due) due = t.first;
  return due;
}

void FakeSessionClock::advanceMs(qint64 ms) {
  const qint64 target = now_ + ms;
  for (;;) {
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.first <= target && (due == timers_.end() || it->second.first < due->second.first)) due = it;
    if (due == timers_.end()) break;
    now_ = std::max(now_, due->second.first);
    // Taken out of the map before the call, because the callback may arm or drop timers. Advancing
    // 50 from 100, a timer due at 120 that arms another for 20 later sees that one fire at 140 in
    // the same run.
    auto fn = std::move(due->second.second);
    timers_.erase(due);
    fn();
  }
  now_ = target;
}

}  // namespace zanvo
