// Device work runs on threads of its own; the program's end waits for them, so a thread is never
// left inside a device call while the process tears its libraries down.
#include "platform/printing/WorkerThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace zanvo {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMarkerVariable = "ZANVO_WORKER_EXIT_MARKER";

TEST(DeviceWorkers, TheWaitEndsOnlyWhenTheWorkAndItsCapturesAreGone) {
  std::atomic<bool> release{false};
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  QFuture<int> result = runOnWorker([&release, held = std::move(held)] {
    while (!release.load()) QThread::msleep(1);
    return *held;
  });
  EXPECT_FALSE(device_workers::waitForAll(50ms)) << "the work is still held";
  release = true;
  // A net for a loaded machine, not a speed limit.
  ASSERT_TRUE(device_workers::waitForAll(10min));
  EXPECT_TRUE(watch.expired()) << "the work's captures outlived the count";
  ASSERT_TRUE(result.isFinished());
  EXPECT_EQ(result.result(), 7);
}

TEST(DeviceWorkers, AFailingWorkIsCountedOutToo) {
  QFuture<int> result = runOnWorker([]() -> int { throw std::runtime_error("port gone"); });
  ASSERT_TRUE(device_workers::waitForAll(10min));
  EXPECT_THROW(result.result(), std::runtime_error);
}

// Run as a child process (below): starts device work that outlasts the test and returns at once,
// so the process ends while the work is in flight.
TEST(DeviceWorkersChild, EndsWithWorkInFlight) {
  const QString marker = qEnvironmentVariable(kMarkerVariable);
  if (marker.isEmpty()) GTEST_SKIP() << "runs only as the exit test's child process";
  (void)runOnWorker([marker] {
    QThread::msleep(300);
    QFile file(marker);
    if (file.open(QIODevice::WriteOnly)) file.write("done");
  });
}

TEST(DeviceWorkers, TheProgramsEndWaitsForWorkInFlight) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString marker = dir.filePath("marker");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kMarkerVariable, marker);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DeviceWorkersChild.EndsWithWorkInFlight"});
  ASSERT_TRUE(child.waitForFinished(600000));  // a net for a hung child
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  QFile file(marker);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the child ended before its device work did";
  EXPECT_EQ(file.readAll(), "done");
}

}  // namespace
}  // namespace zanvo
