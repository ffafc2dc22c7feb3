// The download's writer joins the joinable jobs queued one after another into one transaction:
// they commit or fail together, and their completions come in order. Jobs that are not
// joinable (an apply's batches) keep a transaction each.
#include "platform/db/LocalStore.h"
#include "platform/errors/Errors.h"
#include "platform/sync/SyncWriter.h"
#include "support/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zanvo;

namespace {

TEST(SyncWriterTest, QueuedJoinableJobsCommitOrFailTogether) {
  struct Case {
    const char* name;
    int weight;       // of each of the three jobs
    int failingJob;   // 0: none
    QStringList kept;  // rows in the table afterwards
  };
  const Case cases[] = {
      {"joined, all good", 300, 0, {"r1", "r2", "r3"}},
      {"joined, the last fails", 300, 3, {}},
      {"not joinable, the second fails", 0, 2, {"r1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    Schema s;
    s.tables.push_back(Table{"customers", {{"name", ColumnType::Text}}, {}, false});
    auto store = LocalStore::open(dir.filePath("w.db"), s);
    SyncWriter writer(*store);
    ASSERT_TRUE(writer.threaded());

    // The writer is kept busy until the three jobs are queued behind it.
    std::atomic<bool> release{false};
    writer.submit([&](SqlExecutor&) {
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }, {});
    std::vector<int> completed;
    std::vector<bool> failed;
    for (int i = 1; i <= 3; ++i) {
      writer.submit(
          [i, &c](SqlExecutor& tx) {
            tx.execute("INSERT INTO customers (id, name) VALUES (?, 'x')", {QStringLiteral("r%1").arg(i)});
            if (i == c.failingJob) throw InvalidStateError(QStringLiteral("refused"));
          },
          [i, &completed, &failed](std::exception_ptr e) {
            completed.push_back(i);
            failed.push_back(e != nullptr);
          },
          c.weight);
    }
    release = true;
    ASSERT_TRUE(test::waitUntil([&] { return completed.size() == 3; }));
    EXPECT_EQ(completed, (std::vector<int>{1, 2, 3}));
    QStringList kept;
    for (const Row& r : store->getAll("SELECT id FROM customers ORDER BY id")) kept << r.text("id");
    EXPECT_EQ(kept, c.kept);
    for (int i = 1; i <= 3; ++i) {
      // A joined job shares its transaction's outcome; alone, a job fails from the failed one on.
      const bool shouldFail = c.failingJob != 0 && (c.weight > 0 || i >= c.failingJob);
      EXPECT_EQ(failed[size_t(i - 1)], shouldFail) << "job " << i;
    }
  }
}

}  // namespace
