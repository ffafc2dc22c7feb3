#pragma once
// Helpers of the onboarding screen tests: backend answers the test hands out one by one, and a
// fixture with the English texts, the light theme and a fake UI clock.
#include "i18n/LocaleSettings.h"
#include "support/TestUtil.h"
#include "ui/common/UiClock.h"
#include "ui/theme/Theme.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <coroutine>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace zanvo::test {

// One call waiting for the answer the test gives it.
template <class T>
struct Deferred {
  std::optional<T> answer;
  std::exception_ptr error;
  std::coroutine_handle<> waiting;
  struct Awaiter {
    Deferred* d;
    bool await_ready() const { return d->answer.has_value() || d->error; }
    void await_suspend(std::coroutine_handle<> h) { d->waiting = h; }
    T await_resume() {
      if (d->error) std::rethrow_exception(d->error);
      return *d->answer;
    }
  };
  Awaiter operator co_await() { return {this}; }
  void resolve(T v) {
    answer = std::move(v);
    if (auto h = std::exchange(waiting, {})) h.resume();
  }
  void fail(std::exception_ptr e) {
    error = e;
    if (auto h = std::exchange(waiting, {})) h.resume();
  }
};

class OnboardingScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    LocaleSettings::instance().setLocale(AppLocale::en);
    ui::applyAppTheme(ui::ThemeMode::light);
    ui::setUiClock(&clock);
  }
  void TearDown() override {
    drainEvents();
    // A sequence still pausing on the fake clock wakes up as it would on the real one, whose
    // timers outlive their page: it finds the page gone and ends. Dropping the clock with its
    // timers instead would leave the sequence suspended for good.
    if (clock.pendingTimers() > 0) advance(10 * 60 * 1000);
    ui::setUiClock(nullptr);
  }
  void advance(int ms) {
    clock.advanceMs(ms);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  ui::FakeUiClock clock;
};

}  // namespace zanvo::test
