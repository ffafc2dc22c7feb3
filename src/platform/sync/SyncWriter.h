#pragma once
// Writes downloaded data into the store's file on a thread and a connection of its own, so a
// large download never holds the UI thread on the disk. Each job runs in one write
// transaction (BEGIN IMMEDIATE: a local write waits at most one job), jobs run one at a time in
// the order submitted, and each completion is called back on the thread that made the writer,
// in order, right after the store was told which tables the commit changed, so its live queries
// re-run as after its own commits. The connection has none of the store's upload triggers:
// nothing written here is queued for upload. A job that fails is rolled back, and the jobs
// submitted after it are not run (their completions get the same error) until `cancel()`:
// downloaded operations are never stored out of order.
//
// The log the commits write (WAL) is copied into the file beside the next jobs, by a
// WalCheckpointer of the writer's own, rather than inside a commit.
//
// A store in memory has no file to share: jobs then run on the store itself, at once.
#include "platform/db/LocalStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

struct sqlite3;

namespace zanvo {

class WalCheckpointer;

class SyncWriter : public QObject {
  Q_OBJECT
public:
  // The log's length, in pages, past which the writer waits for it to be copied before its next
  // job (see SyncWriter.cpp).
  static constexpr int kDefaultCatchUpPages = 16000;
  explicit SyncWriter(LocalStore& store, int catchUpPages = kDefaultCatchUpPages, QObject* parent = nullptr);
  // Cancels (see below) and closes the connection.
  ~SyncWriter() override;

  // Runs `job` in one write transaction on the writer's thread; then `done` on this object's
  // thread with the job's exception (null when committed). `done` is not called for a job
  // that `cancel()` dropped, nor once the writer is gone.
  //
  // `weight` > 0 lets the job share its transaction with the joinable jobs queued right after
  // it, up to `kJoinedWeight` in all: a large download's lines then cost one commit per
  // thousand operations, not one each (each commit writes every page it touched into the log,
  // and random keys touch a page per row). They commit or fail together, in order, and a
  // local write waits for all of them. Kept small beside the log's catch-up mark: the log can
  // only start over between transactions, so one transaction's pages add to its length.
  static constexpr int kJoinedWeight = 1000;
  void submit(std::function<void(SqlExecutor&)> job, std::function<void(std::exception_ptr)> done, int weight = 0);
  // Drops the jobs not started and rolls back the one in hand unless it already committed
  // (it never waits for the file while cancelled); returns once no job runs. Later jobs run
  // again, after an earlier failure too.
  void cancel();
  // Cancels, stops the thread and closes the connection: later jobs fail at once.
  void close();
  // Jobs submitted whose completion has not yet run (this object's thread).
  int pending() const { return pending_; }
  // Whether jobs run on a thread of their own (false for a store in memory).
  bool threaded() const { return threaded_; }

private:
  class Connection;
  struct Job {
    quint64 epoch;
    std::function<void(SqlExecutor&)> run;
    std::function<void(std::exception_ptr)> done;
    int weight = 0;
  };
  void loop();
  void finish(quint64 epoch, QSet<QString> changed, std::function<void(std::exception_ptr)> done, std::exception_ptr error);

  QPointer<LocalStore> store_;
  bool threaded_ = false;
  int pending_ = 0;
  std::unique_ptr<WalCheckpointer> checkpointer_;  // the connection's; outlives it
  std::unique_ptr<Connection> connection_;  // used on the writer thread only
  std::atomic<quint64> epoch_{1};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool running_ = false;  // a job is in hand
  quint64 failedEpoch_ = 0;
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zanvo
