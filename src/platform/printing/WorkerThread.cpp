/*
 * Counts device work in progress so that the end of the application can wait for it, up to a
 * limit. Each started() needs exactly one finished() after it, or the count never returns to zero
 * and the exit wait runs its full length.
 */
#include "platform/printing/WorkerThread.h"

#include <QCoreApplication>
#include <condition_variable>
#include <mutex>

namespace zanvo::device_workers {
namespace {

struct Registry {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
  bool exitWaitRegistered = false;
};

Registry& registry() {
  // Never destroyed: a worker may still count itself out while the process ends.
  static auto* r = new Registry;
  return *r;
}

void waitAtExit() {
  {
    // The lock ends with this block because waitForAll takes the same non-recursive mutex, and
    // holding it across that call would deadlock.
    std::lock_guard lock(registry().mutex);
    registry().exitWaitRegistered = false;  // a later application object registers again
  }
  waitForAll(kExitWait);
}

}  // namespace

void started() {
  bool registerExitWait = false;
  {
    std::lock_guard lock(registry().mutex);
    ++registry().running;
    registerExitWait = !registry().exitWaitRegistered;
    registry().exitWaitRegistered = true;
  }
  if (registerExitWait) qAddPostRoutine(waitAtExit);
}

void finished() {
  std::lock_guard lock(registry().mutex);
  if (--registry().running == 0) registry().idle.notify_all();
}

bool waitForAll(std::chrono::milliseconds limit) {
  std::unique_lock lock(registry().mutex);
  return registry().idle.wait_for(lock, limit, [] { return registry().running == 0; });
}

}  // namespace zanvo::device_workers
