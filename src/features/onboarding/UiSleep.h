#pragma once
// Awaiting a pause on the UI clock, so the onboarding sequences run on a fake clock in tests.
// The timer is not tied to any widget: a sequence whose page closed wakes up, sees the page
// gone and ends.
#include "ui/common/UiClock.h"

#include <QCoro/QCoroTask>
#include <coroutine>
#include <memory>

namespace zanvo::features {

struct UiSleepAwaiter {
  int ms;
  std::unique_ptr<ui::TimerHandle> timer;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) { timer = ui::uiClock().after(ms, [h] { h.resume(); }); }
  void await_resume() const noexcept {}
};

inline QCoro::Task<void> uiSleep(int ms) { co_await UiSleepAwaiter{ms, nullptr}; }

}  // namespace zanvo::features
