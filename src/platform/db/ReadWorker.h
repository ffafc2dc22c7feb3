#pragma once
// A read-only connection to the store's file on a worker thread, for queries too long to run
// on the UI thread (report figures). Jobs run one at a time in the order they were submitted,
// each inside one read transaction (one consistent snapshot of the file, WAL mode lets it
// read while the UI thread writes), and each job's completion is called back on the thread
// that made the worker, in the same order. The worker sees what was committed before the job
// started; statements are prepared once per connection.
//
// Completions are handed back in batches, so the UI thread wakes once for a burst of jobs
// rather than once per job: everything finished goes back when the queue runs empty, and a
// quick job's completion (one whose job took less than a quarter second, or the hold window
// when that is shorter) goes back at most one hold window after it finished, even while a
// long job is still running. The window is long enough for a screen's quick figures, computed
// one after another, to come back together, and short enough that today's figure never waits
// behind a year's. A slow job's completion has no deadline of its own: it waits for the queue
// to empty or rides with the next quick one, since a figure that took a second to compute
// gains nothing from arriving alone.
#include "platform/db/LocalStore.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zanvo {

class ReadWorker : public QObject {
  Q_OBJECT
public:
  static constexpr std::chrono::milliseconds kHoldWindow{1000};
  static constexpr std::chrono::milliseconds kQuickJob{250};

  // Opens `path` read-only on the worker's own thread when the first job runs.
  explicit ReadWorker(QString path, QObject* parent = nullptr, std::chrono::milliseconds holdWindow = kHoldWindow);
  // Waits for the job in hand; jobs not started are dropped and their completions not called.
  ~ReadWorker() override;

  // Runs `job` on the worker; then `done` on this object's thread with the job's exception
  // (null on success). `done` is not called once the worker is gone.
  void submit(std::function<void(SqlExecutor&)> job, std::function<void(std::exception_ptr)> done);

  // Whether a file can be shared with a second connection (not an in-memory database).
  static bool canServe(const QString& path);

  // Jobs of every worker whose completion has not yet run (or been dropped): zero when every
  // result asked for has been applied. For waiting until the program is quiet (tests, tools).
  static int inFlight();

  // While one lives on a thread, jobs that thread submits are held back and handed to their
  // worker together when the outermost one ends: the worker then finds them queued at once and
  // hands their completions back in one batch. Submitted one by one, a worker quicker than the
  // submitter ran the queue empty in between, and each time woke the submitting thread with a
  // part of the results. The submitter must not wait for a held job inside the scope.
  class SubmitBatch {
  public:
    SubmitBatch();
    ~SubmitBatch();
    SubmitBatch(const SubmitBatch&) = delete;
    SubmitBatch& operator=(const SubmitBatch&) = delete;
  };

private:
  class Connection;
  struct Job {
    std::function<void(SqlExecutor&)> run;
    std::function<void(std::exception_ptr)> done;
  };
  struct Finished {
    std::function<void(std::exception_ptr)> done;
    std::exception_ptr error;
  };
  using SteadyClock = std::chrono::steady_clock;
  void loop();
  void courier();
  void handBackLocked();
  void enqueue(std::vector<Job> jobs);
  static void flushHeld();

  QString path_;
  std::chrono::milliseconds window_;
  std::chrono::milliseconds quick_;  // a job shorter than this is quick
  std::unique_ptr<Connection> connection_;  // used on the worker thread only
  std::mutex mutex_;
  std::condition_variable wake_;         // the worker: a job was submitted
  std::condition_variable courierWake_;  // the courier: a quick completion set a deadline
  std::deque<Job> jobs_;
  std::vector<Finished> outbox_;          // finished, not yet handed back
  std::optional<SteadyClock::time_point> due_;  // when the oldest quick completion in the outbox must go
  bool stopping_ = false;
  std::thread thread_;
  std::thread courier_;  // hands back quick completions on time while a long job runs
  std::vector<Job> held_;  // submitted inside a SubmitBatch, not yet queued (submitting thread only)
};

}  // namespace zanvo
