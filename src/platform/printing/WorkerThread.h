#pragma once
// Runs blocking device work (serial ports, the print spooler) on a thread of its own and hands
// the result back as a future. Awaiting the future in a coroutine resumes on the awaiting
// (UI) thread; an exception thrown by the work is rethrown there.
#include <QFuture>
#include <QPromise>
#include <chrono>
#include <exception>
#include <thread>
#include <type_traits>
#include <utility>

namespace zanvo {

// Device work still running is counted, so the program's end can wait for it: a thread left in a
// serial-port or spooler call while the process tears down its libraries corrupts the heap.
// The wait runs by itself as the application object is destroyed (in the program and in every
// test program); it is bounded, so a device that never answers cannot hold the exit.
namespace device_workers {
void started();
void finished();
// Blocks until no device work is running or `limit` has passed; true when none is left.
bool waitForAll(std::chrono::milliseconds limit);
// How long the program's end waits: a long receipt over a slow serial line takes seconds.
inline constexpr std::chrono::milliseconds kExitWait{10000};
}  // namespace device_workers

// `work` must own everything it touches (copies, not references into the caller): the
// caller may be gone before the thread ends.
template <class F>
auto runOnWorker(F work) -> QFuture<std::invoke_result_t<F>> {
  using T = std::invoke_result_t<F>;
  QPromise<T> promise;
  QFuture<T> future = promise.future();
  promise.start();
  device_workers::started();
  std::thread([promise = std::move(promise), work = std::move(work)]() mutable {
    {
      // Moved in here so the work's captures and the promise are gone before the count drops.
      QPromise<T> done = std::move(promise);
      F job = std::move(work);
      try {
        if constexpr (std::is_void_v<T>) {
          job();
        } else {
          done.addResult(job());
        }
      } catch (...) {
        done.setException(std::current_exception());
      }
      done.finish();
    }
    device_workers::finished();
  }).detach();
  return future;
}

}  // namespace zanvo
