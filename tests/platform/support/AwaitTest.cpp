// The tests' await: a coroutine that outlives its waiter's safety net must not write into the
// waiter's finished stack frame (with ASAN_OPTIONS=detect_stack_use_after_return=1 the old
// await leaked the late result it wrote there).
#include "support/Await.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace zanvo::test {
namespace {

QCoro::Task<QString> answerAfter(std::chrono::milliseconds delay, bool* finished) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(delay);
  co_await qCoro(timer).waitForTimeout();
  *finished = true;
  co_return QString(64, u'x');
}

// Gives up in a frame of its own, which is gone when the coroutine ends.
void giveUpEarly(bool* finished) {
  EXPECT_THROW(await(answerAfter(std::chrono::milliseconds(200), finished), 1), std::runtime_error);
}

TEST(Await, ACoroutineThatEndsAfterItsWaiterGaveUpWritesNothingIntoTheWaitersFrame) {
  bool finished = false;
  giveUpEarly(&finished);
  EXPECT_FALSE(finished);
  // The coroutine ends later, while other frames use the stack.
  volatile char padding[4096];
  for (auto& c : padding) c = 0x5A;
  QElapsedTimer net;
  net.start();
  while (!finished && net.elapsed() < 180000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  EXPECT_TRUE(finished);
  for (const auto& c : padding) ASSERT_EQ(c, 0x5A);
}

TEST(Await, GivesTheResultOrTheError) {
  bool finished = false;
  EXPECT_EQ(await(answerAfter(std::chrono::milliseconds(1), &finished)), QString(64, u'x'));
  EXPECT_TRUE(finished);
  auto failing = []() -> QCoro::Task<QString> {
    throw std::invalid_argument("refused");
    co_return QString();
  };
  EXPECT_THROW(await(failing()), std::invalid_argument);
}

}  // namespace
}  // namespace zanvo::test
