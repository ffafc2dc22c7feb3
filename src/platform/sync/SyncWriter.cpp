#include "platform/sync/SyncWriter.h"

#include "platform/db/ReadWorker.h"
#include "platform/db/SqliteSettings.h"
#include "platform/db/WalCheckpointer.h"
#include "platform/db/WorkerConnection.h"

#include <QMetaObject>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zanvo {

// The writer's connection; touched only on the writer thread (and closed by the writer's
// destructor after that thread has stopped).
class SyncWriter::Connection : public WorkerConnection {
public:
  Connection(QString path, std::atomic<quint64>* epoch, WalCheckpointer* checkpointer, int catchUpPages)
      : path_(std::move(path)), epoch_(epoch), checkpointer_(checkpointer), catchUpPages_(catchUpPages) {}
  // Waits for the file's write lock unless the job's epoch ends meanwhile.
  void begin(quint64 epoch) {
    open();
    jobEpoch_ = epoch;
    // The log starts again from its beginning only once a checkpoint has copied all of it, which
    // one running beside the commits seldom does: past a mark (64 MB) the writer waits for a
    // checkpoint of the rest (most was copied meanwhile), so the log file stays about that long.
    // Each wait costs the writer the copy's last part: at 16 MB, a large first sync spent a
    // tenth of its time waiting.
    if (walPages_ >= catchUpPages_) {
      checkpointer_->logGrew(walPages_);
      // A reader still on an older snapshot (a live query re-running) keeps the copy from
      // reaching the end, and the log from starting again: the writer then copies the rest
      // itself, waiting a little for such readers (a cancel ends the wait; past it, the log goes
      // on growing until the next try).
      if (!checkpointer_->settle()) {
        busyTries_ = kReaderWaitTries;
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        busyTries_ = kLockWaitTries;
      }
      walPages_ = 0;
    }
    changed_.clear();
    names_.clear();
    run("BEGIN IMMEDIATE");
  }
  void commit() { run("COMMIT"); }
  void rollback() {
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    changed_.clear();
    names_.clear();
  }
  QSet<QString> takeChanged() { return std::exchange(changed_, {}); }

private:
  void open() {
    if (!openFile(path_, SQLITE_OPEN_READWRITE, QStringLiteral("the sync writer's connection"))) return;
    // As the store's own connection waits for a writer, but a cancel ends the wait at once.
    sqlite3_busy_handler(
        db_,
        [](void* self, int tries) -> int {
          auto* c = static_cast<Connection*>(self);
          if (c->epoch_->load() != c->jobEpoch_) return 0;
          if (tries >= c->busyTries_) return 0;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return 1;
        },
        this);
    run("PRAGMA synchronous=NORMAL");
    sqlitesettings::apply(db_, sqlitesettings::Role::syncWriter);
    sqlite3_update_hook(
        db_,
        [](void* self, int, const char*, const char* table, sqlite3_int64) {
          auto* c = static_cast<Connection*>(self);
          for (const std::string& seen : c->names_)
            if (std::strcmp(seen.c_str(), table) == 0) return;
          c->names_.emplace_back(table);
          c->changed_.insert(QString::fromUtf8(table));
        },
        this);
    // A large download fills the log fast. Copying it into the file runs beside the next jobs,
    // on the checkpointer's thread, not inside a commit as SQLite's automatic checkpoint (which
    // this hook replaces) would.
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int pages) -> int {
          auto* c = static_cast<Connection*>(self);
          c->walPages_ = pages;
          c->checkpointer_->logGrew(pages);
          return SQLITE_OK;
        },
        this);
  }

  QString path_;
  std::atomic<quint64>* epoch_;
  WalCheckpointer* checkpointer_;
  int catchUpPages_;
  int walPages_ = 0;                           // the log's size after the last commit
  static constexpr int kLockWaitTries = 5000;  // about as long as the store's own busy timeout
  static constexpr int kReaderWaitTries = 500;
  int busyTries_ = kLockWaitTries;
  quint64 jobEpoch_ = 0;
  QSet<QString> changed_;
  std::vector<std::string> names_;  // changed_ as SQLite names them, compared without a QString
};

SyncWriter::SyncWriter(LocalStore& store, int catchUpPages, QObject* parent) : QObject(parent), store_(&store) {
  threaded_ = ReadWorker::canServe(store.path());
  if (!threaded_) return;
  checkpointer_ = std::make_unique<WalCheckpointer>(store.path());
  connection_ = std::make_unique<Connection>(store.path(), &epoch_, checkpointer_.get(), catchUpPages);
  thread_ = std::thread([this] { loop(); });
}

SyncWriter::~SyncWriter() { close(); }

void SyncWriter::close() {
  cancel();
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  connection_.reset();
  checkpointer_.reset();  // after the writer: its last commit may have asked for a checkpoint
}

void SyncWriter::submit(std::function<void(SqlExecutor&)> job, std::function<void(std::exception_ptr)> done,
                        int weight) {
  ++pending_;
  const quint64 epoch = epoch_.load();
  if (!threaded_ || !connection_) {
    std::exception_ptr error;
    try {
      if (threaded_) throw InvalidStateError(QStringLiteral("The download's writer is closed"));
      if (!store_) throw InvalidStateError(QStringLiteral("The local database is closed"));
      store_->applyDownloaded(job);
    } catch (...) {
      error = std::current_exception();
    }
    // Told on a later turn, as from the thread (the store's own commit hook told the watches).
    QMetaObject::invokeMethod(
        this, [this, epoch, done = std::move(done), error] { finish(epoch, {}, done, error); }, Qt::QueuedConnection);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{epoch, std::move(job), std::move(done), weight});
  }
  wake_.notify_one();
}

void SyncWriter::finish(quint64 epoch, QSet<QString> changed, std::function<void(std::exception_ptr)> done,
                        std::exception_ptr error) {
  // What committed is told to the store even when its job was cancelled meanwhile.
  if (store_ && !changed.isEmpty()) store_->noteCommittedElsewhere(changed);
  if (epoch != epoch_.load()) return;  // dropped by cancel(), which already forgot it
  --pending_;
  if (done) done(error);
}

void SyncWriter::cancel() {
  std::unique_lock lock(mutex_);
  epoch_.fetch_add(1);
  jobs_.clear();
  failure_ = nullptr;
  pending_ = 0;
  idle_.wait(lock, [this] { return !running_; });
}

void SyncWriter::loop() {
  for (;;) {
    std::vector<Job> batch;  // one transaction: a job, and the joinable ones queued after it
    std::exception_ptr skipped;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      batch.push_back(std::move(jobs_.front()));
      jobs_.pop_front();
      const quint64 epoch = batch.front().epoch;
      if (epoch != epoch_.load()) continue;
      int weight = batch.front().weight;
      while (weight > 0 && !jobs_.empty() && jobs_.front().weight > 0 &&
             weight + jobs_.front().weight <= kJoinedWeight && jobs_.front().epoch == epoch) {
        weight += jobs_.front().weight;
        batch.push_back(std::move(jobs_.front()));
        jobs_.pop_front();
      }
      if (failedEpoch_ == epoch && failure_)
        skipped = failure_;
      else
        running_ = true;
    }
    const quint64 epoch = batch.front().epoch;
    QSet<QString> changed;
    std::exception_ptr error = skipped;
    if (!skipped) {
      try {
        connection_->begin(epoch);
        for (Job& job : batch) job.run(*connection_);
        // Cancelled meanwhile: what the job wrote must not land after the store moved on
        // (a sign-out clearing the file waits for this job, then finds it rolled back).
        if (epoch != epoch_.load()) throw InvalidStateError(QStringLiteral("Download stopped"));
        connection_->commit();
        changed = connection_->takeChanged();
      } catch (...) {
        error = std::current_exception();
        connection_->rollback();
      }
      std::lock_guard lock(mutex_);
      running_ = false;
      if (error && epoch == epoch_.load()) {
        failedEpoch_ = epoch;
        failure_ = error;
      }
    }
    idle_.notify_all();
    std::vector<std::function<void(std::exception_ptr)>> dones;
    for (Job& job : batch) dones.push_back(std::move(job.done));
    QMetaObject::invokeMethod(
        this,
        [this, epoch, changed = std::move(changed), dones = std::move(dones), error]() mutable {
          // The store hears of the commit once, with the first completion.
          for (auto& done : dones) finish(epoch, std::exchange(changed, {}), std::move(done), error);
        },
        Qt::QueuedConnection);
  }
}

}  // namespace zanvo
