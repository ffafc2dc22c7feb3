#pragma once
// Small helpers shared by tests: temporary folders, waiting on the event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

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

}  // namespace zanvo::test
