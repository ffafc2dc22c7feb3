#pragma once
// Runs a coroutine to its end on the event loop and gives its result or throws its error.
// (QCoro::waitFor never returns when the coroutine throws.)
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zanvo::test {

namespace detail {
// What the coroutine hands back. It is shared with the coroutine, so one that ends after its
// waiter gave up writes into live memory, not into the waiter's finished stack frame.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
};

template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
  try {
    out->value = co_await std::move(task);
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}
inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::shared_ptr<Outcome<bool>> out) {
  try {
    co_await std::move(task);
  } catch (...) {
    out->error = std::current_exception();
  }
  out->done = true;
}
// The limit is a safety net for a coroutine that never ends, not a measure of speed: it ends
// at the coroutine's end however slow the machine is.
inline void spin(const bool& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done) {
    if (t.elapsed() > timeoutMs) throw std::runtime_error("coroutine did not finish in time");
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
}
}  // namespace detail

template <class T>
T await(QCoro::Task<T>&& task, int timeoutMs = 600000) {
  auto out = std::make_shared<detail::Outcome<T>>();
  auto runner = detail::capture<T>(std::move(task), out);
  detail::spin(out->done, timeoutMs);
  if (out->error) std::rethrow_exception(out->error);
  return std::move(*out->value);
}

inline void await(QCoro::Task<void>&& task, int timeoutMs = 600000) {
  auto out = std::make_shared<detail::Outcome<bool>>();
  auto runner = detail::captureVoid(std::move(task), out);
  detail::spin(out->done, timeoutMs);
  if (out->error) std::rethrow_exception(out->error);
}

}  // namespace zanvo::test
