#pragma once
// The time a session's token lives by: a steady clock and one-shot timers on it. A till's wall
// clock may be set a day off, or be set right while the program runs; a token's lifetime is
// counted from the moment it arrived on this clock instead. Tests run minutes of it at once.
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zanvo {

// Cancels its timer when destroyed.
class SessionTimer {
public:
  virtual ~SessionTimer() = default;
};

class SessionClock {
public:
  virtual ~SessionClock() = default;
  virtual qint64 nowMs() const = 0;
  // Runs `fn` once after `ms` milliseconds on this thread, unless the handle is dropped first.
  virtual std::unique_ptr<SessionTimer> after(qint64 ms, std::function<void()> fn) = 0;
};

// A monotonic timer and QTimer.
SessionClock& systemSessionClock();

// A clock that moves only when told to; due timers fire as it passes them, in order.
class FakeSessionClock : public SessionClock {
public:
  qint64 nowMs() const override { return now_; }
  std::unique_ptr<SessionTimer> after(qint64 ms, std::function<void()> fn) override;
  void advanceMs(qint64 ms);
  // When the next timer is due, if any.
  std::optional<qint64> nextDueMs() const;

private:
  class Handle;
  qint64 now_ = 5'000'000;
  quint64 nextId_ = 1;
  std::map<quint64, std::pair<qint64, std::function<void()>>> timers_;
};

}  // namespace zanvo
