#pragma once
// Time and one-shot timers for widgets, behind an interface so that tests can run
// "after 1.5 s" or "5 ms apart" without waiting.
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>

namespace zanvo::ui {

// Cancels its timer when destroyed.
class TimerHandle {
public:
  virtual ~TimerHandle() = default;
};

class UiClock {
public:
  virtual ~UiClock() = default;
  virtual qint64 nowMicros() const = 0;
  // Runs `fn` once after `ms` milliseconds on the UI thread, unless the handle is dropped first.
  virtual std::unique_ptr<TimerHandle> after(int ms, std::function<void()> fn) = 0;
};

// The real clock: a monotonic timer and QTimer.
UiClock& systemUiClock();
// The clock widgets use unless given one.
UiClock& uiClock();
void setUiClock(UiClock* clock);  // null restores the system clock

// A clock that moves only when told to.
class FakeUiClock : public UiClock {
public:
  qint64 nowMicros() const override { return now_; }
  std::unique_ptr<TimerHandle> after(int ms, std::function<void()> fn) override;
  void advanceMs(qint64 ms) { advanceMicros(ms * 1000); }
  void advanceMicros(qint64 us);
  int pendingTimers() const { return int(timers_.size()); }

private:
  class Handle;
  qint64 now_ = 1'000'000'000;
  quint64 nextId_ = 1;
  std::map<quint64, std::pair<qint64, std::function<void()>>> timers_;
};

}  // namespace zanvo::ui
