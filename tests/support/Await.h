#pragma once
// Runs a coroutine to its end on the event loop and gives its result or throws its error.
// (QCoro::waitFor never returns when the coroutine throws.)
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <exception>
#include <optional>
#include <stdexcept>

namespace zanvo::test {

namespace detail {
template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>* out, std::exception_ptr* err, bool* done) {
  try {
    *out = co_await std::move(task);
  } catch (...) {
    *err = std::current_exception();
  }
  *done = true;
}
inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr* err, bool* done) {
  try {
    co_await std::move(task);
  } catch (...) {
    *err = std::current_exception();
  }
  *done = true;
}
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
T await(QCoro::Task<T>&& task, int timeoutMs = 20000) {
  std::optional<T> out;
  std::exception_ptr err;
  bool done = false;
  auto runner = detail::capture<T>(std::move(task), &out, &err, &done);
  detail::spin(done, timeoutMs);
  if (err) std::rethrow_exception(err);
  return std::move(*out);
}

inline void await(QCoro::Task<void>&& task, int timeoutMs = 20000) {
  std::exception_ptr err;
  bool done = false;
  auto runner = detail::captureVoid(std::move(task), &err, &done);
  detail::spin(done, timeoutMs);
  if (err) std::rethrow_exception(err);
}

}  // namespace zanvo::test
