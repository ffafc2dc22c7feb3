// Live computations on the read worker: values follow commits in order, one job at a time,
// each job reads one snapshot, failures reach the observer, a released provider stops.
#include "platform/db/ReadWorker.h"
#include "support/RepoFixture.h"

#include <QThread>
#include <atomic>
#include <semaphore>

using namespace zanvo;
using zanvo::test::RepoFixture;

namespace {

class WorkerQuery : public RepoFixture {
protected:
  static void addCustomer(const QString& id) { insert("customers", {{"id", id}, {"shop_id", "shop1"}, {"name", id}}); }
  static qint64 count(SqlExecutor& db) { return db.get("SELECT count(*) AS n FROM customers").integer("n"); }

  // Lets re-runs queued by commits reach the worker, then waits until the worker has run every
  // job handed to it so far: jobs run in order, so the return of a job of the test's own says
  // that all before it have run.
  static void waitForWorker() {
    test::drainEvents();
    auto* worker = localStore().findChild<ReadWorker*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(worker, nullptr);
    bool done = false;
    worker->submit([](SqlExecutor&) {}, [&done](std::exception_ptr) { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    test::drainEvents();
  }
};

TEST_F(WorkerQuery, ValuesFollowCommitsInOrderOffTheUiThread) {
  std::vector<qint64> seen;
  std::atomic<bool> onUiThread{false};
  QThread* ui = QThread::currentThread();
  const state::StreamProvider<qint64> customers{"customers", [&](state::Ref& ref, state::StreamSink<qint64> sink) {
    liveWorkerQuery<qint64>(ref, sink, {"customers"}, [&]() {
      return std::function<qint64(SqlExecutor&)>([&](SqlExecutor& db) {
        if (QThread::currentThread() == ui) onUiThread = true;
        return count(db);
      });
    });
  }};
  auto sub = c->listen(customers, [&] {
    const auto& v = c->read(customers);
    if (v.hasValue()) seen.push_back(v.value());
  });
  ASSERT_TRUE(test::waitUntil([&] { return !seen.empty(); }));
  for (int i = 0; i < 20; ++i) {
    addCustomer(QString("c%1").arg(i));
    if (i % 3 == 0) QCoreApplication::processEvents();
  }
  ASSERT_TRUE(test::waitUntil([&] { return !seen.empty() && seen.back() == 20; }));
  test::drainEvents();
  EXPECT_FALSE(onUiThread);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 20);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // Commits while a job runs give one more run, not one per commit.
  EXPECT_LT(seen.size(), 21u);
}

// The worker compares each result with the last one it computed: an unchanged result tells
// no one, and a value that comes back to an earlier one is told again.
TEST_F(WorkerQuery, OnlyChangedResultsAreToldEvenWhenAValueReturns) {
  std::vector<qint64> seen;
  const state::StreamProvider<qint64> ones{"ones", [&](state::Ref& ref, state::StreamSink<qint64> sink) {
    liveWorkerQuery<qint64>(ref, sink, {"customers"}, [&]() {
      return std::function<qint64(SqlExecutor&)>([](SqlExecutor& db) {
        return db.get("SELECT count(*) AS n FROM customers WHERE shop_id = 'shop1'").integer("n");
      });
    });
  }};
  auto sub = c->listen(ones, [&] { seen.push_back(c->read(ones).value()); });
  ASSERT_NO_FATAL_FAILURE(waitForWorker());
  const struct {
    const char* sql;
    std::vector<qint64> seenAfter;
  } steps[] = {
      {"INSERT INTO customers (id, shop_id, name) VALUES ('a', 'shop1', 'a')", {0, 1}},
      {"INSERT INTO customers (id, shop_id, name) VALUES ('b', 'shop2', 'b')", {0, 1}},  // unchanged
      {"UPDATE customers SET name = 'a2' WHERE id = 'a'", {0, 1}},                      // unchanged
      {"DELETE FROM customers WHERE id = 'a'", {0, 1, 0}},
      {"INSERT INTO customers (id, shop_id, name) VALUES ('c', 'shop1', 'c')", {0, 1, 0, 1}},  // back to 1
  };
  for (const auto& step : steps) {
    localStore().execute(QString::fromLatin1(step.sql));
    ASSERT_NO_FATAL_FAILURE(waitForWorker());
    EXPECT_EQ(seen, step.seenAfter) << step.sql;
  }
}

TEST_F(WorkerQuery, AJobReadsOneSnapshot) {
  // The job counts, lets the UI thread commit a row, and counts again: both counts agree.
  std::binary_semaphore counted{0}, written{0};
  std::pair<qint64, qint64> counts{-1, -1};
  const state::StreamProvider<int> twice{"twice", [&](state::Ref& ref, state::StreamSink<int> sink) {
    liveWorkerQuery<int>(ref, sink, {"customers"}, [&]() {
      return std::function<int(SqlExecutor&)>([&](SqlExecutor& db) {
        const qint64 a = count(db);
        counted.release();
        written.acquire();
        counts = {a, count(db)};
        return 1;
      });
    });
  }};
  addCustomer("before");
  auto sub = c->listen(twice, [] {});
  counted.acquire();
  addCustomer("during");
  written.release();
  ASSERT_TRUE(test::waitUntil([&] { return c->read(twice).hasValue(); }));
  EXPECT_EQ(counts.first, 1);
  EXPECT_EQ(counts.second, 1);
  // The commit made during the job is seen by the next run.
  ASSERT_TRUE(counted.try_acquire_for(std::chrono::seconds(5)));
  written.release();
  ASSERT_TRUE(test::waitUntil([&] { return counts.first == 2; }));
  EXPECT_EQ(counts.second, 2);
}

TEST_F(WorkerQuery, FailureEndsTheStreamAndIsReported) {
  QStringList reported;
  c->setFailureObserver([&](const QString& provider, std::exception_ptr, const QString&) { reported << provider; });
  const state::StreamProvider<int> broken{"broken", [](state::Ref& ref, state::StreamSink<int> sink) {
    liveWorkerQuery<int>(ref, sink, {"customers"}, []() {
      return std::function<int(SqlExecutor&)>(
          [](SqlExecutor& db) { return int(db.get("SELECT nope FROM customers").integer("nope")); });
    });
  }};
  auto sub = c->listen(broken, [] {});
  ASSERT_TRUE(test::waitUntil([&] { return c->read(broken).hasError(); }));
  EXPECT_EQ(reported, QStringList{"broken"});
  EXPECT_TRUE(c->read(broken).errorText().contains("nope"));
  addCustomer("x");
  test::drainEvents();
  EXPECT_EQ(reported.size(), 1);
}

TEST_F(WorkerQuery, AReleasedProviderStopsAndTheWorkerCannotWrite) {
  std::atomic<int> runs{0};
  QString writeError;
  const state::StreamProvider<int> p{"p", [&](state::Ref& ref, state::StreamSink<int> sink) {
    liveWorkerQuery<int>(ref, sink, {"customers"}, [&]() {
      return std::function<int(SqlExecutor&)>([&](SqlExecutor& db) {
        ++runs;
        try {
          db.execute("DELETE FROM customers");
        } catch (const SqliteError& e) {
          writeError = e.message();
        }
        return int(count(db));
      });
    });
  }};
  addCustomer("a");
  {
    auto sub = c->listen(p, [] {});
    ASSERT_TRUE(test::waitUntil([&] { return c->read(p).hasValue(); }));
    EXPECT_EQ(c->read(p).value(), 1);
  }
  EXPECT_TRUE(writeError.contains("readonly", Qt::CaseInsensitive)) << writeError.toStdString();
  // A run asked for by the commit of "a" may still be on the worker: let it finish.
  ASSERT_NO_FATAL_FAILURE(waitForWorker());
  const int before = runs;
  addCustomer("b");
  // A re-run asked for by this commit would reach the worker ahead of the test's own job.
  ASSERT_NO_FATAL_FAILURE(waitForWorker());
  EXPECT_EQ(runs, before);
}

}  // namespace
