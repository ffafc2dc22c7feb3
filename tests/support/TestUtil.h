#pragma once
// Small helpers shared by tests: temporary folders, waiting on the event loop.
#include "platform/db/ReadWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <memory>

namespace zanvo::test {

// Runs the event loop until `done` holds or `ms` pass; returns whether it held. The default
// limit is generous: it is only reached when the test fails, and a loaded machine (ctest -j16
// beside builds) can take seconds for what takes milliseconds alone.
inline bool waitUntil(const std::function<bool()>& done, int ms = 600000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

// Lets queued calls (watch re-runs, coroutine continuations) run.
inline void drainEvents() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

// Read workers a test holds on purpose (ReadWorkerGate): their queued jobs wait for the test.
inline int& heldReadWorkers() {
  static int held = 0;
  return held;
}

// Runs the event loop until every read worker's results have been applied (or `ms` pass): a
// worker query's value comes from another thread, so a fixed count of event-loop turns can end
// before it on a loaded machine. Returns whether the workers went quiet. While a test holds a
// worker, nothing is waited for: the held jobs finish only when the test lets them.
inline bool awaitReadWorkers(int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (ReadWorker::inFlight() > 0 && heldReadWorkers() == 0) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (ReadWorker::inFlight() > 0) QThread::msleep(1);
  }
  return true;
}

// Holds the store's read worker of `lane` (empty: the shared one) with a job that waits until
// open() or the gate's end, so the jobs queued behind it show what a screen does meanwhile.
// The worker must exist (a worker query has run on it).
class ReadWorkerGate {
public:
  explicit ReadWorkerGate(LocalStore& store, const QString& lane = {}) {
    for (auto* w : store.findChildren<ReadWorker*>(QString(), Qt::FindDirectChildrenOnly))
      if (w->objectName() == lane) worker_ = w;
    if (!worker_) return;
    ++heldReadWorkers();
    std::shared_future<void> opened = gate_.get_future().share();
    worker_->submit([opened, held = held_](SqlExecutor&) {
      held->store(true);
      opened.wait();
    }, [](std::exception_ptr) {});
  }
  ~ReadWorkerGate() { open(); }
  ReadWorkerGate(const ReadWorkerGate&) = delete;
  ReadWorkerGate& operator=(const ReadWorkerGate&) = delete;
  bool found() const { return worker_ != nullptr; }
  // Whether the worker has reached the gate's job (what was queued before it has run).
  bool holding() const { return held_->load(); }
  void open() {
    if (!worker_ || opened_) return;
    opened_ = true;
    --heldReadWorkers();
    gate_.set_value();
  }

private:
  ReadWorker* worker_ = nullptr;
  std::promise<void> gate_;
  std::shared_ptr<std::atomic<bool>> held_ = std::make_shared<std::atomic<bool>>(false);
  bool opened_ = false;
};

}  // namespace zanvo::test
