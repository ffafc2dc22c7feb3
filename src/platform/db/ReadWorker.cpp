#include "platform/db/ReadWorker.h"

#include "platform/db/SqliteSettings.h"
#include "platform/db/WorkerConnection.h"

#include <QMetaObject>
#include <chrono>
#include <sqlite3.h>

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>

namespace zanvo {

// The worker's connection; touched only on the worker thread (closed by the destructor of
// the worker, after its thread has stopped).
class ReadWorker::Connection : public WorkerConnection {
public:
  explicit Connection(QString path) : path_(std::move(path)) {}

  void begin() {
    if (openFile(path_, SQLITE_OPEN_READONLY, QStringLiteral("the read connection"))) {
      // A checkpoint of the writer may hold the file for a moment.
      sqlite3_busy_timeout(db_, 5000);
      sqlitesettings::apply(db_, sqlitesettings::Role::reader);
    }
    run("BEGIN");
  }
  void end() {
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

private:
  QString path_;
};

ReadWorker::ReadWorker(QString path, QObject* parent, std::chrono::milliseconds holdWindow)
    : QObject(parent),
      path_(std::move(path)),
      window_(holdWindow),
      quick_(std::min(kQuickJob, holdWindow)),
      connection_(std::make_unique<Connection>(path_)) {
  thread_ = std::thread([this] { loop(); });
  courier_ = std::thread([this] { courier(); });
}

ReadWorker::~ReadWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  courierWake_.notify_all();
  thread_.join();
  courier_.join();
  outbox_.clear();  // the completions of a worker that is gone are not called
  connection_.reset();
}

bool ReadWorker::canServe(const QString& path) {
  return !path.isEmpty() && path != QStringLiteral(":memory:") && !path.startsWith(QStringLiteral("file::memory:")) &&
         !path.contains(QStringLiteral("mode=memory"));
}

namespace {
// The submitting thread's open SubmitBatch scopes and the workers holding jobs for them.
thread_local int batchDepth = 0;
thread_local std::vector<QPointer<ReadWorker>> holding;
}  // namespace

ReadWorker::SubmitBatch::SubmitBatch() { ++batchDepth; }

ReadWorker::SubmitBatch::~SubmitBatch() {
  if (--batchDepth == 0) flushHeld();
}

void ReadWorker::flushHeld() {
  // A completion run meanwhile may submit again: taken as a whole first.
  const std::vector<QPointer<ReadWorker>> workers = std::exchange(holding, {});
  for (const QPointer<ReadWorker>& w : workers)
    if (w) w->enqueue(std::exchange(w->held_, {}));
}

namespace {
std::atomic<int> jobsInFlight{0};

// Counts a job from its submission until its completion is gone: called, or dropped with the
// worker, wherever that happens.
struct InFlightMark {
  InFlightMark() { jobsInFlight.fetch_add(1, std::memory_order_relaxed); }
  ~InFlightMark() { jobsInFlight.fetch_sub(1, std::memory_order_release); }
  InFlightMark(const InFlightMark&) = delete;
  InFlightMark& operator=(const InFlightMark&) = delete;
};
}  // namespace

int ReadWorker::inFlight() { return jobsInFlight.load(std::memory_order_acquire); }

void ReadWorker::submit(std::function<void(SqlExecutor&)> job, std::function<void(std::exception_ptr)> done) {
  done = [done = std::move(done), mark = std::make_shared<InFlightMark>()](std::exception_ptr e) {
    if (done) done(e);
  };
  if (batchDepth > 0) {
    if (held_.empty()) holding.emplace_back(this);
    held_.push_back({std::move(job), std::move(done)});
    return;
  }
  std::vector<Job> one;
  one.push_back({std::move(job), std::move(done)});
  enqueue(std::move(one));
}

void ReadWorker::enqueue(std::vector<Job> jobs) {
  if (jobs.empty()) return;
  bool wasIdle;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    wasIdle = jobs_.empty();
    for (Job& j : jobs) jobs_.push_back(std::move(j));
  }
  // The worker waits only on an empty queue: one wake for a burst of jobs, not a system call each.
  if (wasIdle) wake_.notify_one();
}

void ReadWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    const SteadyClock::time_point started = SteadyClock::now();
    std::exception_ptr error;
    try {
      connection_->begin();
      job.run(*connection_);
    } catch (...) {
      error = std::current_exception();
    }
    connection_->end();
    job.run = nullptr;  // what the job held goes here, not on the UI thread's turn
    const SteadyClock::time_point finished = SteadyClock::now();
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    outbox_.push_back({std::move(job.done), error});
    if (jobs_.empty()) {
      handBackLocked();
    } else if (finished - started < quick_ && !due_) {
      due_ = finished + window_;
      courierWake_.notify_one();
    }
  }
}

void ReadWorker::courier() {
  std::unique_lock lock(mutex_);
  for (;;) {
    courierWake_.wait(lock, [this] { return stopping_ || due_; });
    if (stopping_) return;
    const SteadyClock::time_point due = *due_;
    // Woken early when the worker handed the outbox back itself (due_ cleared or moved on).
    courierWake_.wait_until(lock, due, [this, due] { return stopping_ || due_ != due; });
    if (stopping_) return;
    if (due_ == due) handBackLocked();
  }
}

void ReadWorker::handBackLocked() {
  due_.reset();
  if (outbox_.empty()) return;
  // Posted while the lock is held, so batches from the worker and the courier keep their order.
  // Queued to this object: dropped with it when the worker is gone first.
  QMetaObject::invokeMethod(
      this,
      [this, batch = std::exchange(outbox_, {})]() {
        QPointer<ReadWorker> self(this);
        for (const Finished& f : batch) {
          if (!self) return;  // a completion may end what owns the worker
          if (f.done) f.done(f.error);
        }
      },
      Qt::QueuedConnection);
}

}  // namespace zanvo
