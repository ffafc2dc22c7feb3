#pragma once
// Runs blocking device work (serial ports, the print spooler) on a thread of its own and hands
// the result back as a future. Awaiting the future in a coroutine resumes on the awaiting
// (UI) thread; an exception thrown by the work is rethrown there.
#include <QFuture>
#include <QPromise>
#include <exception>
#include <thread>
#include <type_traits>
#include <utility>

namespace zanvo {

// `work` must own everything it touches (copies, not references into the caller): the
// caller may be gone before the thread ends.
template <class F>
auto runOnWorker(F work) -> QFuture<std::invoke_result_t<F>> {
  using T = std::invoke_result_t<F>;
  QPromise<T> promise;
  QFuture<T> future = promise.future();
  promise.start();
  std::thread([promise = std::move(promise), work = std::move(work)]() mutable {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
      } else {
        promise.addResult(work());
      }
    } catch (...) {
      promise.setException(std::current_exception());
    }
    promise.finish();
  }).detach();
  return future;
}

}  // namespace zanvo
