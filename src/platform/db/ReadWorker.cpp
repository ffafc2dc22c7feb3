#include "platform/db/ReadWorker.h"

#include "platform/db/SqliteSettings.h"
#include "platform/db/Statement.h"

#include <QMetaObject>
#include <chrono>
#include <sqlite3.h>

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>

namespace zanvo {

namespace {

[[noreturn]] void fail(sqlite3* db, int rc, const QString& sql) {
  QString text = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  if (!sql.isEmpty()) text += QStringLiteral(" (in: ") + sql.simplified().left(300) + QLatin1Char(')');
  throw SqliteError(text, db ? sqlite3_extended_errcode(db) : rc, sql);
}

void bind(sqlite3* db, sqlite3_stmt* st, int i, const QVariant& v, const QString& sql) {
  const int rc = sqlstep::bindValue(st, i, v);
  if (rc != SQLITE_OK) fail(db, rc, sql);
}

}  // namespace

// The worker's connection; touched only on the worker thread (closed by the destructor of
// the worker, after its thread has stopped).
class ReadWorker::Connection : public SqlExecutor {
public:
  explicit Connection(QString path) : path_(std::move(path)) {}
  ~Connection() override {
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    if (db_) sqlite3_close_v2(db_);
  }

  void begin() {
    open();
    run("BEGIN");
  }
  void end() {
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

  ExecResult execute(const QString& sql, const SqlArgs& args) override {
    sqlite3_stmt* st = prepared(sql, args);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    const int result = rc;
    sqlite3_reset(st);
    if (result != SQLITE_DONE) fail(db_, result, sql);
    return {sqlite3_changes64(db_), sqlite3_last_insert_rowid(db_)};
  }

  Rows getAll(const QString& sql, const SqlArgs& args) override {
    sqlite3_stmt* st = prepared(sql, args);
    QStringList names;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(st, i));
    RowsBuilder out(std::make_shared<const ColumnIndex>(names));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      for (int i = 0; i < n; ++i) sqlstep::addColumn(out, st, i);
      out.endRow();
    }
    const int result = rc;
    sqlite3_reset(st);
    if (result != SQLITE_DONE) fail(db_, result, sql);
    return out.finish();
  }

private:
  void open() {
    if (db_) return;
    sqlitesettings::configureProcess();
    const QByteArray file = path_.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      const QString text = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw SqliteError(QStringLiteral("Cannot open the read connection: ") + text, rc, QString());
    }
    // A checkpoint of the writer may hold the file for a moment.
    sqlite3_busy_timeout(db_, 5000);
    sqlitesettings::apply(db_, sqlitesettings::Role::reader);
  }

  void run(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
      sqlite3_free(message);
      throw SqliteError(text, rc, QString::fromUtf8(sql));
    }
  }

  sqlite3_stmt* prepared(const QString& sql, const SqlArgs& args) {
    sqlite3_stmt* st = nullptr;
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
      st = it->second;
    } else {
      const QByteArray utf8 = sql.toUtf8();
      const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
      if (rc != SQLITE_OK) fail(db_, rc, sql);
      if (!st) throw SqliteError(QStringLiteral("Empty statement"), SQLITE_MISUSE, sql);
      statements_.emplace(sql, st);
    }
    sqlite3_clear_bindings(st);
    const int params = sqlite3_bind_parameter_count(st);
    if (params != args.size())
      throw SqliteError(QStringLiteral("Statement expects %1 values but got %2").arg(params).arg(args.size()), SQLITE_RANGE,
                        sql);
    for (int i = 0; i < args.size(); ++i) bind(db_, st, i + 1, args[i], sql);
    return st;
  }

  QString path_;
  sqlite3* db_ = nullptr;
  std::map<QString, sqlite3_stmt*> statements_;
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
