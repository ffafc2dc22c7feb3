// The read worker's hand-back: completions come back on the thread that made the worker, in the
// order the jobs were submitted; a quick job's completion comes back within the hold window even
// while a long job runs after it (today's figure is not kept behind a year's), quick ones in a
// row come back together, and long jobs' completions are held until the queue runs empty, so a
// run of them wakes the caller once.
#include "platform/db/ReadWorker.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <semaphore>
#include <thread>

using namespace zanvo;
using namespace std::chrono_literals;

namespace {

struct ReadWorkerTest : ::testing::Test {
  QTemporaryDir dir;
  QString path;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("read.db");
    Schema s;
    s.tables.push_back(Table{"customers", {{"name", ColumnType::Text}}, {}, false});
    auto store = LocalStore::open(path, s);
    store->execute("INSERT INTO customers (id, name) VALUES ('c1', 'Asad')");
  }

  // Waits until the worker's connection is open, so no test counts opening it as a job's time.
  static void warmUp(ReadWorker& worker) {
    bool done = false;
    worker.submit([](SqlExecutor& db) { db.getAll("SELECT 1"); }, [&](std::exception_ptr) { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
  }
};

TEST_F(ReadWorkerTest, CompletionsComeBackInOrderOnTheCallingThreadWithTheirFailures) {
  ReadWorker worker(path, nullptr, 20ms);
  std::vector<int> order;
  std::vector<bool> failed;
  std::atomic<bool> jobOnCaller{false};
  bool doneOffCaller = false;
  QThread* caller = QThread::currentThread();
  for (int i = 0; i < 12; ++i) {
    worker.submit(
        [i, caller, &jobOnCaller](SqlExecutor& db) {
          if (QThread::currentThread() == caller) jobOnCaller = true;
          if (i % 4 == 1) db.getAll("SELECT nope FROM customers");
          if (i % 4 == 2) QThread::msleep(30);  // longer than the window
          db.getAll("SELECT name FROM customers");
        },
        [i, caller, &order, &failed, &doneOffCaller](std::exception_ptr e) {
          if (QThread::currentThread() != caller) doneOffCaller = true;
          order.push_back(i);
          failed.push_back(bool(e));
        });
  }
  ASSERT_TRUE(test::waitUntil([&] { return order.size() == 12; }));
  EXPECT_FALSE(jobOnCaller);
  EXPECT_FALSE(doneOffCaller);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(failed[size_t(i)], i % 4 == 1) << i;
  }
}

TEST_F(ReadWorkerTest, AQuickResultComesBackWhileALongJobAfterItStillRuns) {
  // A window far longer than the quick job needs even on a busy machine.
  ReadWorker worker(path, nullptr, 1000ms);
  warmUp(worker);
  std::binary_semaphore finish{0};
  bool quickDone = false, longDone = false;
  worker.submit([](SqlExecutor& db) { db.getAll("SELECT name FROM customers"); }, [&](std::exception_ptr) { quickDone = true; });
  worker.submit([&](SqlExecutor&) { (void)finish.try_acquire_for(120s); }, [&](std::exception_ptr) { longDone = true; });
  const bool inTime = test::waitUntil([&] { return quickDone; }, 180000);
  const bool longStillRunning = !longDone;
  finish.release();
  ASSERT_TRUE(test::waitUntil([&] { return longDone; }, 600000));
  EXPECT_TRUE(inTime);
  EXPECT_TRUE(longStillRunning);
}

TEST_F(ReadWorkerTest, QuickResultsInARowComeBackTogetherAheadOfALongJob) {
  // Five quick jobs that take longer together than a quick job may, then one that runs until
  // the test lets it end: the five come back in one batch, while the last still runs.
  ReadWorker worker(path, nullptr);  // the program's own window
  warmUp(worker);
  std::binary_semaphore finish{0};
  std::vector<int> order;
  for (int i = 0; i < 5; ++i)
    worker.submit([](SqlExecutor&) { QThread::msleep(80); }, [&order, i](std::exception_ptr) { order.push_back(i); });
  std::atomic<bool> lastFinished{false};
  worker.submit(
      [&](SqlExecutor&) {
        (void)finish.try_acquire_for(120s);
        lastFinished = true;
      },
      [&order](std::exception_ptr) { order.push_back(5); });
  const bool inTime = test::waitUntil([&] { return !order.empty(); }, 180000);
  const std::vector<int> firstBatch = order;
  const bool longStillRunning = !lastFinished;
  finish.release();
  ASSERT_TRUE(test::waitUntil([&] { return order.size() == 6; }, 600000));
  EXPECT_TRUE(inTime);
  EXPECT_TRUE(longStillRunning);
  EXPECT_EQ(firstBatch, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ReadWorkerTest, LongJobsResultsWaitForTheQueueToEmpty) {
  // Two jobs longer than the window, then a third that runs until the test lets it end: the
  // first two come back together with the third, not one by one while it runs.
  ReadWorker worker(path, nullptr, 20ms);
  warmUp(worker);
  std::binary_semaphore started{0}, finish{0};
  std::atomic<bool> lastFinished{false};
  std::vector<bool> lastFinishedWhenDone;
  for (int i = 0; i < 2; ++i)
    worker.submit([](SqlExecutor&) { QThread::msleep(50); },
                  [&](std::exception_ptr) { lastFinishedWhenDone.push_back(lastFinished); });
  worker.submit(
      [&](SqlExecutor&) {
        started.release();
        (void)finish.try_acquire_for(120s);
        lastFinished = true;
      },
      [&](std::exception_ptr) { lastFinishedWhenDone.push_back(lastFinished); });
  ASSERT_TRUE(started.try_acquire_for(120s));
  // Several windows pass while the last job runs; nothing comes back meanwhile.
  EXPECT_FALSE(test::waitUntil([&] { return !lastFinishedWhenDone.empty(); }, 150));
  finish.release();
  ASSERT_TRUE(test::waitUntil([&] { return lastFinishedWhenDone.size() == 3; }));
  EXPECT_EQ(lastFinishedWhenDone, (std::vector<bool>{true, true, true}));
}

TEST_F(ReadWorkerTest, AQuickResultCarriesTheLongOnesHeldBeforeIt) {
  // A long job, a quick one, then one that runs until the test lets it end: the quick one
  // comes back within the window and brings the long one before it, in order.
  ReadWorker worker(path, nullptr, 500ms);
  warmUp(worker);
  std::binary_semaphore finish{0};
  std::vector<int> order;
  worker.submit([](SqlExecutor&) { QThread::msleep(600); }, [&](std::exception_ptr) { order.push_back(0); });
  worker.submit([](SqlExecutor&) {}, [&](std::exception_ptr) { order.push_back(1); });
  worker.submit([&](SqlExecutor&) { (void)finish.try_acquire_for(120s); }, [&](std::exception_ptr) { order.push_back(2); });
  const bool inTime = test::waitUntil([&] { return order.size() >= 2; }, 180000);
  const std::vector<int> before = order;
  finish.release();
  ASSERT_TRUE(test::waitUntil([&] { return order.size() == 3; }, 600000));
  EXPECT_TRUE(inTime);
  EXPECT_EQ(before, (std::vector<int>{0, 1}));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(ReadWorkerTest, CompletionsHeldWhenTheWorkerGoesAreNotCalled) {
  std::binary_semaphore started{0};
  bool called = false;
  {
    ReadWorker worker(path, nullptr, 20ms);
    worker.submit([](SqlExecutor&) { QThread::msleep(50); }, [&](std::exception_ptr) { called = true; });
    worker.submit([&](SqlExecutor&) { started.release(); }, [&](std::exception_ptr) { called = true; });
    worker.submit([](SqlExecutor&) {}, [&](std::exception_ptr) { called = true; });
    ASSERT_TRUE(started.try_acquire_for(120s));
  }
  test::drainEvents();
  EXPECT_FALSE(called);
}

// A job counts as in flight from its submission until its completion has run, or has been
// dropped with its worker, whether the job was running, queued or held in a batch: a wait for
// zero neither ends before a result is applied nor hangs on one that will never come.
TEST_F(ReadWorkerTest, InFlightCountsEachJobUntilItsCompletionIsGone) {
  const int before = ReadWorker::inFlight();
  {
    ReadWorker worker(path, nullptr, 20ms);
    std::binary_semaphore release{0};
    bool called = false;
    worker.submit([&](SqlExecutor&) { release.acquire(); }, [&](std::exception_ptr) {
      EXPECT_EQ(ReadWorker::inFlight(), before + 1);  // still counted while it runs
      called = true;
    });
    EXPECT_EQ(ReadWorker::inFlight(), before + 1);
    release.release();
    ASSERT_TRUE(test::awaitReadWorkers(120000));
    EXPECT_TRUE(called);
    EXPECT_EQ(ReadWorker::inFlight(), before);

    // Running, queued and held in a batch when the worker goes: none is called, none stays counted.
    std::binary_semaphore started{0};
    worker.submit([&](SqlExecutor&) {
      started.release();
      QThread::msleep(50);
    }, {});
    worker.submit([](SqlExecutor&) {}, {});
    ASSERT_TRUE(started.try_acquire_for(120s));
    ReadWorker::SubmitBatch batch;
    worker.submit([](SqlExecutor&) {}, {});
    EXPECT_EQ(ReadWorker::inFlight(), before + 3);
  }
  EXPECT_EQ(ReadWorker::inFlight(), before);
}

}  // namespace

// Jobs submitted inside a SubmitBatch reach the worker together when it ends: a job another
// thread submits meanwhile runs before them (the held ones are not queued yet), and the held
// jobs' completions come back in one delivery, though the submitter took its time between them.
TEST_F(ReadWorkerTest, JobsSubmittedInABatchReachTheWorkerTogether) {
  ReadWorker worker(path, nullptr);
  warmUp(worker);
  std::vector<QString> ran;  // worker thread only, read after the last completion
  std::vector<int> deliveredIn;
  int delivery = 0;
  std::binary_semaphore otherRan{0};
  {
    ReadWorker::SubmitBatch batch;
    worker.submit([&](SqlExecutor&) { ran.push_back("first held"); }, [&](std::exception_ptr) { deliveredIn.push_back(delivery); });
    // Another thread's job is not held: the worker runs it now, alone.
    std::thread other([&] {
      worker.submit([&](SqlExecutor&) {
        ran.push_back("other thread");
        otherRan.release();
      }, [](std::exception_ptr) {});
    });
    other.join();
    ASSERT_TRUE(otherRan.try_acquire_for(60s));
    worker.submit([&](SqlExecutor&) { ran.push_back("second held"); }, [&](std::exception_ptr) { deliveredIn.push_back(delivery); });
  }
  while (deliveredIn.size() < 2 && delivery < 100000) {
    ++delivery;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  ASSERT_EQ(deliveredIn.size(), 2u);
  EXPECT_EQ(deliveredIn[0], deliveredIn[1]);
  EXPECT_EQ(ran, (std::vector<QString>{"other thread", "first held", "second held"}));
}
