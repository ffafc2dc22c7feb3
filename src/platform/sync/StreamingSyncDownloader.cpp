#include "platform/sync/StreamingSyncDownloader.h"
#include "platform/backend/OriginRedirects.h"
#include "platform/db/Statement.h"
#include "platform/errors/Errors.h"
#include "platform/sync/ChangedRowsWriter.h"

#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace zanvo {

namespace {

// The operations' data moved from the arrivals into the log per transaction, about.
constexpr qint64 kFoldBytes = 4 * 1024 * 1024;
// A first sync bringing at least this many rows of an empty table builds its deferred indexes
// at the end (Schema::deferredIndexes).
constexpr qint64 kDeferIndexRows = 5000;

QString quoteIdent(const QString& name) { return '"' + QString(name).replace('"', "\"\"") + '"'; }
QString quoteLiteral(const QString& text) { return '\'' + QString(text).replace('\'', "''") + '\''; }

// A copy of an error that the status can keep after the original is gone; the kinds the
// indicators tell apart keep their own type.
std::shared_ptr<const AppError> keep(const AppError& e) {
  if (auto* s = dynamic_cast<const SyncResponseError*>(&e)) return std::make_shared<SyncResponseError>(*s);
  if (auto* s = dynamic_cast<const SocketError*>(&e)) return std::make_shared<SocketError>(*s);
  if (auto* s = dynamic_cast<const TimeoutError*>(&e)) return std::make_shared<TimeoutError>(*s);
  if (auto* s = dynamic_cast<const TlsHandshakeError*>(&e)) return std::make_shared<TlsHandshakeError>(*s);
  if (auto* s = dynamic_cast<const HttpRequestError*>(&e)) return std::make_shared<HttpRequestError>(*s);
  // A full or failing disk is told apart from the network by its code.
  if (auto* s = dynamic_cast<const SqliteError*>(&e)) return std::make_shared<SqliteError>(*s);
  if (auto* s = dynamic_cast<const FileSystemError*>(&e)) return std::make_shared<FileSystemError>(*s);
  struct Kept : AppError {
    Kept(const AppError& e) : AppError(e.message()), kind_(e.kindName()), code_(e.code()) {}
    QString kindName() const override { return kind_; }
    QString code() const override { return code_; }
    QString kind_, code_;
  };
  return std::make_shared<Kept>(e);
}

// A write to the local file failed (a full disk, say): that error stays shown across
// reconnects, until a write of downloaded data succeeds again.
bool isStorageFailure(const std::shared_ptr<const AppError>& e) {
  return dynamic_cast<const SqliteError*>(e.get()) || dynamic_cast<const FileSystemError*>(e.get());
}

void clearStorageFailure(LocalStore& store) {
  SyncStatus s = store.status();
  if (!isStorageFailure(s.downloadError)) return;
  s.downloadError.reset();
  store.setStatus(s);
}

// Ends a request whose answer is no longer read. Only this object's own connections to the
// reply are cut: Qt ends the request (and closes its connection) through one of its own when the
// reply is deleted, and with that one cut every failed stream kept its connection open, until
// they took all Qt allows to the host and the next stream never started. Not aborted: a refused
// one (a 401 seen at its headers) may already have its failure on the way from Qt's network
// thread, and an abort before it arrives fails the reply a second time.
void dropReply(QNetworkReply*& reply, QObject* owner) {
  if (!reply) return;
  QObject::disconnect(reply, nullptr, owner, nullptr);
  reply->deleteLater();
  reply = nullptr;
}

}  // namespace

struct StreamingSyncDownloader::Waiter {
  std::coroutine_handle<> handle;
  bool done = false;  // woken or timed out; its resumption is queued
  bool resumed = false;
  bool timedOut = false;
  QTimer timer;
};

struct StreamingSyncDownloader::WakeOrTimeout {
  StreamingSyncDownloader* self;
  int ms;
  std::shared_ptr<Waiter> waiter;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    waiter = std::make_shared<Waiter>();
    waiter->handle = h;
    self->waiters_.push_back(waiter);
    std::weak_ptr<Waiter> weak = waiter;
    auto* owner = self;
    waiter->timer.setSingleShot(true);
    QObject::connect(&waiter->timer, &QTimer::timeout, owner, [owner, weak] {
      if (auto w = weak.lock()) owner->wake(w, true);
    });
    waiter->timer.start(std::max(0, ms));
  }
  // True when woken, false on time-out.
  bool await_resume() {
    waiter->timer.stop();
    return !waiter->timedOut;
  }
};

StreamingSyncDownloader::WakeOrTimeout StreamingSyncDownloader::waitForWake(int ms) {
  return WakeOrTimeout{this, ms, nullptr};
}

void StreamingSyncDownloader::wake(const std::shared_ptr<Waiter>& w, bool timedOut) {
  if (w->done) return;
  w->done = true;
  w->timedOut = timedOut;
  w->timer.stop();
  std::erase(waiters_, w);
  waking_.push_back(w);
  // Resumed from the event loop, never inside the signal that woke it.
  QMetaObject::invokeMethod(
      this,
      [this, w] {
        std::erase(waking_, w);
        if (w->resumed) return;
        w->resumed = true;
        w->handle.resume();
      },
      Qt::QueuedConnection);
}

void StreamingSyncDownloader::wakeAll() {
  for (auto& w : std::vector(waiters_)) wake(w, false);
}

StreamingSyncDownloader::StreamingSyncDownloader() : StreamingSyncDownloader(Options()) {}

StreamingSyncDownloader::StreamingSyncDownloader(Options options) : options_(std::move(options)) {
  if (!options_.nowUtc) options_.nowUtc = [] { return QDateTime::currentDateTimeUtc(); };
  nam_ = new QNetworkAccessManager(this);
}

StreamingSyncDownloader::~StreamingSyncDownloader() {
  running_ = false;
  ++generation_;
  *life_ = false;
  writer_.reset();  // waits for the write in hand; no completion is called after
  parser_.reset();
  dropReply(reply_, this);
  // Coroutines still waiting would never be resumed once this object is gone, and their frames
  // (with what they hold) would stay for the rest of the run. Finish them here, while the
  // members they read still exist: each sees it was stopped and returns. A request in flight is
  // aborted, which finishes its wait; then every waiter is resumed at once.
  for (QNetworkReply* r : nam_->findChildren<QNetworkReply*>()) {
    if (r->isRunning() && r->error() == QNetworkReply::NoError) r->abort();
  }
  while (!waiters_.empty() || !waking_.empty()) {
    std::vector<std::shared_ptr<Waiter>> left = std::move(waiters_);
    left.insert(left.end(), waking_.begin(), waking_.end());
    waiters_.clear();
    waking_.clear();
    for (auto& w : left) {
      w->timer.stop();
      w->done = true;
      if (w->resumed) continue;
      w->resumed = true;
      w->handle.resume();
    }
  }
}

void StreamingSyncDownloader::ensureTables(SqlExecutor& db) {
  db.execute(
      "CREATE TABLE IF NOT EXISTS ps_buckets (name TEXT PRIMARY KEY NOT NULL, last_op INTEGER NOT NULL DEFAULT 0, "
      "checksum INTEGER NOT NULL DEFAULT 0, op_count INTEGER NOT NULL DEFAULT 0)");
  // Keyed by row first: the apply looks operations up by row, once per changed row, and each
  // stored operation then costs one B-tree instead of a table and an index. Emptying a bucket
  // (a CLEAR, a reset) reads the whole log instead, which is rare and followed by downloading
  // that bucket again anyway.
  const QString create =
      "CREATE TABLE IF NOT EXISTS %1 (row_type TEXT NOT NULL, row_id TEXT NOT NULL, bucket TEXT NOT NULL, "
      "op_id INTEGER NOT NULL, data TEXT, PRIMARY KEY (row_type, row_id, bucket)) WITHOUT ROWID";
  // Files written before kept the log keyed by bucket with a second index by row: move every
  // operation over, pending ones included, in one step.
  if (db.getOptional("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'ps_oplog_by_row'")) {
    db.execute("SAVEPOINT ps_oplog_rekey");
    try {
      db.execute("DROP TABLE IF EXISTS ps_oplog_rekeyed");
      db.execute(create.arg("ps_oplog_rekeyed"));
      db.execute(
          "INSERT INTO ps_oplog_rekeyed (row_type, row_id, bucket, op_id, data) SELECT row_type, row_id, bucket, "
          "op_id, data FROM ps_oplog");
      db.execute("DROP TABLE ps_oplog");
      db.execute("ALTER TABLE ps_oplog_rekeyed RENAME TO ps_oplog");
      db.execute("RELEASE ps_oplog_rekey");
    } catch (...) {
      db.execute("ROLLBACK TO ps_oplog_rekey");
      db.execute("RELEASE ps_oplog_rekey");
      throw;
    }
  }
  db.execute(create.arg("ps_oplog"));
  db.execute(
      "CREATE TABLE IF NOT EXISTS ps_updated_rows (row_type TEXT NOT NULL, row_id TEXT NOT NULL, "
      "PRIMARY KEY (row_type, row_id)) WITHOUT ROWID");
  // Operations as they arrive, in arrival order (appended: no page but the last one is written
  // again), moved into the log and the changed rows in key order before anything reads those.
  // Rows carry random ids, so storing each operation straight into the log wrote a page of its
  // own into the write-ahead log, commit after commit, for each of the two.
  db.execute(
      "CREATE TABLE IF NOT EXISTS ps_oplog_incoming (bucket TEXT NOT NULL, row_type TEXT NOT NULL, "
      "row_id TEXT NOT NULL, op_id INTEGER NOT NULL, data TEXT)");
  // Indexes a first sync dropped to build once its rows are in (see Schema::deferredIndexes):
  // kept with the file, so an apply stopped or killed between the two makes them again.
  db.execute(
      "CREATE TABLE IF NOT EXISTS ps_deferred_indexes (name TEXT PRIMARY KEY NOT NULL, tbl TEXT NOT NULL, "
      "sql TEXT NOT NULL) WITHOUT ROWID");
}

void StreamingSyncDownloader::deferIndexes(SqlExecutor& tx) {
  for (const auto& d : schema_->deferredIndexes) {
    if (tx.getOptional("SELECT 1 FROM " + quoteIdent(d.table) + " LIMIT 1")) continue;
    const Row n = tx.get("SELECT count(*) AS n FROM ps_updated_rows WHERE row_type = ?", {d.table});
    if (n.integer("n") < kDeferIndexRows) continue;  // a few batches: kept up as they go
    for (const QString& name : d.indexes) {
      const auto sql = tx.getOptional("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?", {name});
      if (!sql || sql->text("sql").isEmpty()) continue;
      tx.execute("INSERT OR REPLACE INTO ps_deferred_indexes (name, tbl, sql) VALUES (?, ?, ?)",
                 {name, d.table, sql->text("sql")});
      tx.execute("DROP INDEX " + quoteIdent(name));
    }
  }
}

void StreamingSyncDownloader::restoreDeferredIndexes(SqlExecutor& tx, const QString& table) {
  const Rows noted = table.isEmpty() ? tx.getAll("SELECT name, sql FROM ps_deferred_indexes")
                                     : tx.getAll("SELECT name, sql FROM ps_deferred_indexes WHERE tbl = ?", {table});
  for (const Row& r : noted) {
    // The store makes its indexes again at each open: one may be there already.
    if (!tx.getOptional("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {r.text("name")}))
      tx.execute(r.text("sql"));
    tx.execute("DELETE FROM ps_deferred_indexes WHERE name = ?", {r.text("name")});
  }
}

void IncomingFold::moveAll(SqlExecutor& tx) {
  tx.execute(
      "INSERT OR REPLACE INTO ps_oplog (row_type, row_id, bucket, op_id, data) SELECT row_type, row_id, bucket, op_id, "
      "data "
      "FROM ps_oplog_incoming ORDER BY row_type, row_id, bucket, rowid");
  tx.execute(
      "INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) SELECT row_type, row_id FROM ps_oplog_incoming ORDER "
      "BY row_type, row_id");
  tx.execute("DELETE FROM ps_oplog_incoming");
}

bool IncomingFold::moveSome(SqlExecutor& tx) {
  if (done_) return true;
  if (!planned_) {
    planned_ = true;
    const Row size = tx.get(
        "SELECT (SELECT count(*) FROM ps_oplog_incoming) AS n, (SELECT coalesce(avg(length(data)), 0) "
        "FROM (SELECT data FROM ps_oplog_incoming LIMIT 1000)) AS bytes");
    const qint64 n = size.integer("n");
    if (opsPerPart_ <= 0) opsPerPart_ = std::max<qint64>(1000, kFoldBytes / (64 + qint64(size.real("bytes"))));
    if (n <= opsPerPart_) {
      if (n > 0) moveAll(tx);
      return done_ = true;
    }
    total_ = n;
    // The keys are sorted here rather than by SQLite, which copied every operation's data
    // through its sorter into a table of its own first (tens of megabytes on a first sync).
    sqlite3* db = tx.connection();
    if (!db || !readKeys(db, n)) {
      sortedTable_ = true;
      std::string().swap(bytes_);
      std::vector<Key>().swap(keys_);
      tx.execute("DROP TABLE IF EXISTS temp.ps_oplog_sorted");
      tx.execute(
          "CREATE TEMP TABLE ps_oplog_sorted AS SELECT row_type, row_id, bucket, op_id, data FROM ps_oplog_incoming "
          "ORDER BY row_type, row_id, bucket, rowid");
    }
  }
  const qint64 from = moved_, upTo = std::min(total_, from + opsPerPart_);
  if (sortedTable_) {
    tx.execute(
        "INSERT OR REPLACE INTO ps_oplog (row_type, row_id, bucket, op_id, data) SELECT row_type, row_id, bucket, "
        "op_id, data "
        "FROM temp.ps_oplog_sorted WHERE rowid > ? AND rowid <= ? ORDER BY rowid",
        {from, upTo});
    tx.execute(
        "INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) SELECT row_type, row_id FROM temp.ps_oplog_sorted "
        "WHERE rowid > ? AND rowid <= ? ORDER BY rowid",
        {from, upTo});
  } else {
    movePartInCode(tx.connection(), from, upTo);
  }
  moved_ = upTo;
  if (upTo < total_) return false;
  tx.execute("DELETE FROM ps_oplog_incoming");
  if (sortedTable_) tx.execute("DROP TABLE temp.ps_oplog_sorted");
  std::string().swap(bytes_);
  std::vector<Key>().swap(keys_);
  return done_ = true;
}

bool IncomingFold::readKeys(sqlite3* db, qint64 expected) {
  bytes_.clear();
  keys_.clear();
  keys_.reserve(std::size_t(expected));
  sqlstep::Prepared rows(db, QStringLiteral("SELECT rowid, row_type, row_id, bucket FROM ps_oplog_incoming"));
  sqlite3_stmt* const st = rows.get();
  while (rows.step()) {
    Key k{sqlite3_column_int64(st, 0), bytes_.size(), 0, 0, 0};
    quint32* const lengths[] = {&k.type, &k.id, &k.bucket};
    for (int c = 1; c <= 3; ++c) {
      // A number or a blob sorts apart from the texts: SQLite's own sort takes those.
      if (sqlite3_column_type(st, c) != SQLITE_TEXT) return false;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      const int length = sqlite3_column_bytes(st, c);
      bytes_.append(text, std::size_t(length));
      *lengths[c - 1] = quint32(length);
    }
    keys_.push_back(k);
  }
  total_ = qint64(keys_.size());
  // As ORDER BY row_type, row_id, bucket, rowid: the texts compared byte by byte as unsigned,
  // a shorter one first when it begins the longer (SQLite's BINARY collation), the arrival last.
  const char* const b = bytes_.data();
  std::sort(keys_.begin(), keys_.end(), [b](const Key& x, const Key& y) {
    if (int c = std::string_view(b + x.at, x.type).compare(std::string_view(b + y.at, y.type))) return c < 0;
    if (int c = std::string_view(b + x.at + x.type, x.id).compare(std::string_view(b + y.at + y.type, y.id)))
      return c < 0;
    if (int c = std::string_view(b + x.at + x.type + x.id, x.bucket)
                    .compare(std::string_view(b + y.at + y.type + y.id, y.bucket)))
      return c < 0;
    return x.rowid < y.rowid;
  });
  return true;
}

QString IncomingFold::partSql() {
  // One statement per part walking the row ids given (a JSON array, in key order) and looking
  // each arrival up by its row id: a statement per operation cost more in starting it than in
  // its work. The array leads (CROSS JOIN), so the rows go in in its order, page after page.
  return QStringLiteral(
      "INSERT OR REPLACE INTO ps_oplog (row_type, row_id, bucket, op_id, data) "
      "SELECT i.row_type, i.row_id, i.bucket, i.op_id, i.data "
      "FROM json_each(?) AS j CROSS JOIN ps_oplog_incoming AS i ON i.rowid = j.value");
}

void IncomingFold::movePartInCode(sqlite3* db, qint64 from, qint64 upTo) {
  // Each key's last operation only (the earlier would be replaced within the same statement,
  // which then holds each key once, whatever order it takes them in), and each row once.
  const char* const b = bytes_.data();
  auto sameRow = [b](const Key& x, const Key& y) {
    return x.type == y.type && x.id == y.id && std::memcmp(b + x.at, b + y.at, x.type + x.id) == 0;
  };
  auto sameKey = [&](const Key& x, const Key& y) {
    return sameRow(x, y) && x.bucket == y.bucket &&
           std::memcmp(b + x.at + x.type + x.id, b + y.at + y.type + y.id, x.bucket) == 0;
  };
  std::string ops = "[";
  for (qint64 i = from; i < upTo; ++i) {
    const Key& k = keys_[std::size_t(i)];
    if (i + 1 < upTo && sameKey(k, keys_[std::size_t(i + 1)])) continue;
    if (ops.size() > 1) ops += ',';
    char digits[24];
    ops.append(digits, std::to_chars(digits, digits + sizeof digits, k.rowid).ptr);
  }
  ops += ']';
  sqlstep::Prepared part(db, partSql());
  sqlite3_bind_text(part.get(), 1, ops.data(), int(ops.size()), SQLITE_STATIC);
  part.run();
  // The rows are marked from the keys in hand, in key order: looking each arrival up again by
  // its row id cost more than twice as much.
  sqlstep::Prepared mark(db, QStringLiteral("INSERT OR IGNORE INTO ps_updated_rows (row_type, row_id) VALUES (?, ?)"));
  sqlite3_stmt* const st = mark.get();
  for (qint64 i = from; i < upTo; ++i) {
    const Key& k = keys_[std::size_t(i)];
    if (i > from && sameRow(keys_[std::size_t(i - 1)], k)) continue;
    sqlite3_bind_text(st, 1, b + k.at, int(k.type), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, b + k.at + k.type, int(k.id), SQLITE_STATIC);
    mark.run();
  }
}

QString StreamingSyncDownloader::changedRowsSql(bool upToRow) {
  // The latest operation of each changed row, found once per row: the named rows lead (a later
  // download names a few rows of a large oplog), and max() takes data from the row holding the
  // highest op id. Read as a scalar subquery per column instead, SQLite would look the row up
  // again for every column. Rows go in in the order of their operations, so rows written
  // together (a sale's lines) keep on this device the order in which they were written on the
  // till, which readers use after their shared creation time. A batch's bound is on the changed
  // rows alone (the unary plus):
  // SQLite would otherwise carry it over the join and walk each row's operations as a range.
  if (upToRow)
    return "FROM (SELECT u.row_id AS row_id, o.data AS data, max(o.op_id) AS op_id FROM ps_updated_rows u CROSS JOIN "
           "ps_oplog o "
           "ON o.row_type = u.row_type AND o.row_id = +u.row_id WHERE u.row_type = ? AND u.row_id <= ? GROUP BY "
           "u.row_id) "
           "WHERE data IS NOT NULL ORDER BY op_id";
  return "FROM (SELECT u.row_id AS row_id, o.data AS data, max(o.op_id) AS op_id FROM ps_updated_rows u CROSS JOIN "
         "ps_oplog o "
         "ON o.row_type = u.row_type AND o.row_id = u.row_id WHERE u.row_type = ? GROUP BY u.row_id) WHERE data IS NOT "
         "NULL "
         "ORDER BY op_id";
}

QString StreamingSyncDownloader::changedOperationsSql(bool upToRow) {
  // As above, without the grouping and the order: each changed row's operations, looked up once.
  return QStringLiteral(
             "SELECT u.row_id, o.data, o.op_id FROM ps_updated_rows u CROSS JOIN ps_oplog o ON o.row_type = u.row_type "
             "AND o.row_id = ") +
         (upToRow ? QStringLiteral("+u.row_id WHERE u.row_type = ? AND u.row_id <= ?")
                  : QStringLiteral("u.row_id WHERE u.row_type = ?"));
}

QString StreamingSyncDownloader::applyRowsSql(const Table& table, bool upToRow) {
  QStringList cols{"\"id\""}, values{"row_id"};
  for (const auto& c : table.columns) {
    cols << quoteIdent(c.name);
    values << "json_extract(data, " + quoteLiteral("$." + quoteIdent(c.name)) + ")";
  }
  return "INSERT OR REPLACE INTO " + quoteIdent(table.name) + " (" + cols.join(", ") + ") SELECT " + values.join(", ") +
         " " + changedRowsSql(upToRow);
}

void StreamingSyncDownloader::applyRows(SqlExecutor& tx, const Table& table, const SqlArgs& args) {
  const bool upToRow = args.size() > 1;
  // Read in code, a row's values cost a fraction of json_extract's.
  if (sqlite3* db = tx.connection(); db && changedrows::fits(table))
    changedrows::write(db, table, {changedOperationsSql(upToRow), "SELECT row_id, data " + changedRowsSql(upToRow)},
                       args);
  else
    tx.execute(applyRowsSql(table, upToRow), args);
}

bool StreamingSyncDownloader::holdingCheckpoint() const { return completed_.has_value(); }

qint64 StreamingSyncDownloader::crudSequence() {
  auto r = store_->getOptional("SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'");
  return r ? r->integer("seq") : 0;
}

void StreamingSyncDownloader::setStatus(const std::function<void(SyncStatus&)>& change) {
  SyncStatus s = store_->status();
  change(s);
  store_->setStatus(s);
}

void StreamingSyncDownloader::setDownloadError(const AppError& e) {
  auto kept = keep(e);
  progressShown_ = true;  // what was not shown yet is void
  setStatus([&](SyncStatus& s) {
    s.connected = false;
    s.connecting = false;
    s.downloading = false;
    s.downloadProgress.reset();
    s.downloadError = kept;
  });
}

// ---------------------------------------------------------------- lifecycle

void StreamingSyncDownloader::start(LocalStore& store, SyncConnector& connector) {
  stop();
  store_ = &store;
  connector_ = &connector;
  ensureTables(store);
  removalsMayBePending_ = store.getOptional("SELECT 1 FROM ps_updated_rows LIMIT 1").has_value();
  schema_ = std::make_shared<const Schema>(store.schema());
  writer_ = std::make_unique<SyncWriter>(store, options_.writerLogPages);
  writeFailure_ = nullptr;
  running_ = true;
  const quint64 gen = ++generation_;
  backoff_.setLimits(options_.retryDelayMs, options_.maxRetryDelayMs);
  backoff_.setRandom(options_.random);
  backoff_.reset();
  target_.reset();
  completed_.reset();
  writeTarget_.reset();
  // Changes still queued (or made before this start) must reach the service before a
  // download may replace the rows they touch.
  needWriteCheckpoint_ = store.pendingUploadCount() > 0;
  lastCrudSeq_ = needWriteCheckpoint_ ? -1 : crudSequence();
  run(gen);
}

void StreamingSyncDownloader::stop() {
  running_ = false;
  ++generation_;
  closeWriter();
  parser_.reset();
  progressShown_ = true;
  dropReply(reply_, this);
  target_.reset();
  completed_.reset();
  wakeAll();
}

void StreamingSyncDownloader::reportWriteFailure() {
  try {
    std::rethrow_exception(writeFailure_);
  } catch (const AppError& e) {
    qWarning().noquote() << "PowerSync: could not store downloaded data:" << e.toString();
    setDownloadError(e);
  } catch (const std::exception& e) {
    qWarning().noquote() << "PowerSync: could not store downloaded data:" << e.what();
    setDownloadError(InvalidStateError(QString::fromUtf8(e.what())));
  } catch (...) {
    setDownloadError(InvalidStateError(QStringLiteral("Could not store downloaded data")));
  }
}

void StreamingSyncDownloader::closeWriter() {
  if (!writer_) return;
  // The store may be closing its file or emptying it next: the write in hand ends (rolled
  // back unless committed) and the connection is closed now. The object goes later, as this
  // may run inside one of its completions.
  writer_->cancel();
  writer_->close();
  writer_.release()->deleteLater();
  opsInWriter_ = 0;  // the dropped jobs are never completed
}

QCoro::Task<bool> StreamingSyncDownloader::write(quint64 generation, std::function<void(SqlExecutor&)> job) {
  struct Outcome {
    bool done = false;
    std::exception_ptr error;
  };
  auto outcome = std::make_shared<Outcome>();
  if (!writer_ || !alive(generation)) co_return false;
  writer_->submit(std::move(job), [this, outcome](std::exception_ptr e) {
    outcome->done = true;
    outcome->error = e;
    wakeAll();
  });
  while (alive(generation) && !outcome->done) co_await waitForWake(60000);
  if (!outcome->done) co_return false;
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return true;
}

QCoro::Task<void> StreamingSyncDownloader::writesSettled(quint64 generation) {
  while (alive(generation) && (applying_ || (writer_ && writer_->pending() > 0))) co_await waitForWake(60000);
}

QCoro::Task<void> StreamingSyncDownloader::sleepMs(quint64 generation, int ms) {
  QElapsedTimer t;
  t.start();
  while (alive(generation) && t.elapsed() < ms) {
    co_await waitForWake(int(std::max<qint64>(1, ms - t.elapsed())));
  }
}

QCoro::Task<void> StreamingSyncDownloader::run(quint64 generation) {
  // The connector's task may end after this object is gone: look at `life` before any member.
  const auto life = life_;
  while (alive(generation)) {
    setStatus([](SyncStatus& s) { s.connecting = true; });
    std::optional<SyncCredentials> creds;
    bool credsFailed = false;
    try {
      creds = co_await connector_->fetchCredentials();
    } catch (const AppError& e) {
      if (*life && alive(generation)) setDownloadError(e);
      credsFailed = true;
    } catch (const std::exception& e) {
      if (*life && alive(generation)) setDownloadError(InvalidStateError(QString::fromUtf8(e.what())));
      credsFailed = true;
    }
    if (!*life || !alive(generation)) co_return;
    bool ok = false;
    streamLines_ = 0;
    if (!creds) {
      if (!credsFailed)
        setStatus([](SyncStatus& s) {
          s.connecting = false;
          s.connected = false;
        });
    } else {
      ok = co_await streamOnce(generation, *creds);
      if (!alive(generation)) co_return;
    }
    // A stream that ended without carrying anything (refused, or closed at once because the
    // token is no longer good) counts as a failure: reconnecting at once would hammer the
    // service with a token it keeps refusing.
    const bool progressed = ok && streamLines_ > 0;
    if (credentialsExpired_) {
      credentialsExpired_ = false;
      connector_->invalidateCredentials();
      if (progressed) continue;  // new token, straight back in
    }
    if (progressed) {
      backoff_.reset();
      co_await sleepMs(generation, std::min(options_.retryDelayMs, 200));
    } else {
      // A stream that carried data before it broke (a network blip after an hour of work) starts
      // a new run of failures: the first reconnect waits the shortest step, not the grown one.
      if (streamLines_ > 0) backoff_.reset();
      const int delay = backoff_.nextDelayMs();
      if (options_.onRetryPause) options_.onRetryPause(delay);
      co_await sleepMs(generation, delay);
    }
  }
}

QCoro::Task<bool> StreamingSyncDownloader::streamOnce(quint64 generation, SyncCredentials creds) {
  creds_ = creds;
  // The request names where each bucket stands: the writes of the last stream come first.
  co_await writesSettled(generation);
  if (!alive(generation)) co_return false;
  if (writeFailure_) {
    writeFailure_ = nullptr;
    writer_->cancel();  // the writes after the failed one were not made; they come again
    opsInWriter_ = 0;
  }
  QJsonArray buckets;
  for (const Row& r : store_->getAll("SELECT name, last_op FROM ps_buckets ORDER BY name"))
    buckets.append(QJsonObject{{"name", r.text("name")}, {"after", QString::number(r.integer("last_op"))}});
  const QJsonObject body{{"buckets", buckets},
                         {"include_checksum", true},
                         {"raw_data", true},
                         {"client_id", store_->clientId()},
                         {"parameters", QJsonObject()}};

  QString base = creds.endpoint;
  while (base.endsWith('/')) base.chop(1);
  QNetworkRequest req(QUrl(base + "/sync/stream"));
  req.setRawHeader("Authorization", "Token " + creds.token.toUtf8());
  req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  req.setRawHeader("Accept", "application/x-ndjson, application/json");
  keepRedirectsInOrigin(req);  // the token never goes to another host
  dropReply(reply_, this);
  QNetworkReply* reply = nam_->post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
  reply_ = reply;
  parser_.reset();
  // Once the stream is open its bytes go to the parser as they come, without a turn of this
  // coroutine: it wakes when lines are ready.
  QObject::connect(reply, &QIODevice::readyRead, this, [this, reply] {
    if (parser_ && reply_ == reply)
      feedParser();
    else
      wakeAll();
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, this, &StreamingSyncDownloader::wakeAll);
  QObject::connect(reply, &QNetworkReply::finished, this, &StreamingSyncDownloader::wakeAll);

  QPointer<QNetworkReply> guard(reply);
  auto finish = [&](bool result) {
    parser_.reset();
    if (result) showProgress();
    if (reply_ == reply) {
      dropReply(reply_, this);
    } else if (guard) {
      QNetworkReply* r = guard.data();
      dropReply(r, this);
    }
    return result;
  };

  bool opened = false;
  bool ended = false;  // the parser was told the reply has ended
  resetRequested_ = false;
  QElapsedTimer turn;  // since the event loop last had a turn
  turn.start();
  for (;;) {
    if (!alive(generation) || reply_ != reply) co_return finish(false);
    if (writeFailure_) {  // an apply started outside the stream failed
      reportWriteFailure();
      co_return finish(false);
    }
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect that was not followed ends the reply with an error; wait for that end.
    const bool redirected = !opened && statusAttr.toInt() >= 300 && statusAttr.toInt() <= 399;
    if (!opened && reply->isFinished()) {
      if (const auto redirect = unfollowedRedirect(*reply)) {
        setDownloadError(HttpRequestError(*redirect));
        co_return finish(false);
      }
    }
    if (!opened && statusAttr.isValid() && !redirected) {
      const int status = statusAttr.toInt();
      if (status == 200) {
        opened = true;
        ++streamsOpened_;
        setStatus([](SyncStatus& s) {
          s.connected = true;
          s.connecting = false;
          if (!isStorageFailure(s.downloadError)) s.downloadError.reset();
        });
        parser_ = std::make_unique<SyncStreamParser>([this] {
          // On the parser's thread; the call is dropped with this object.
          QMetaObject::invokeMethod(
              this, [this] { wakeAll(); }, Qt::QueuedConnection);
        });
      } else {
        if (status == 401) {
          qInfo().noquote() << "PowerSync: sync service refused the token (HTTP 401) - fetching new credentials";
          credentialsExpired_ = true;
        }
        setDownloadError(SyncResponseError(QStringLiteral("Sync service answered HTTP %1").arg(status), status));
        co_return finish(false);
      }
    }
    if (opened) {
      feedParser();
      // Every line that came whole is handled before the end is looked at; a cut stream's
      // unfinished last line is not a line.
      if (!ended && reply->isFinished() && reply->bytesAvailable() == 0) {
        ended = true;
        parser_->end(reply->error() == QNetworkReply::NoError);
      }
      std::deque<StreamLine> lines = parser_->take();
      // Lines parsed while these are handled are told of once, maybe while this coroutine waits
      // on something else: look again before waiting for the stream.
      const bool tookSome = !lines.empty();
      while (!lines.empty()) {
        // No line of a later checkpoint is stored while one is being applied.
        while (applying_ && alive(generation)) co_await waitForWake(60000);
        if (!alive(generation) || !guard) co_return finish(false);
        StreamLine line = std::move(lines.front());
        lines.pop_front();
        bool keepGoing = false;
        try {
          keepGoing = co_await handleLine(generation, std::move(line));
        } catch (...) {
          if (!writeFailure_) writeFailure_ = std::current_exception();
        }
        if (!alive(generation) || !guard) co_return finish(false);
        if (writeFailure_) {
          reportWriteFailure();
          co_return finish(false);
        }
        if (!keepGoing) co_return finish(true);
        // Lines come ready, but storing them may keep this loop busy: the event loop gets a
        // turn every few milliseconds.
        if (turn.elapsed() >= 8) {
          co_await waitForWake(0);
          turn.restart();
          if (!alive(generation) || !guard) co_return finish(false);
        }
      }
      if (tookSome) continue;
      if (ended && parser_->drained()) {
        if (reply->error() == QNetworkReply::NoError) {
          setStatus([](SyncStatus& s) { s.connected = false; });
          co_return finish(true);  // the service ended the stream; open a new one
        }
      }
    }
    if (reply->isFinished() && (!opened || (ended && parser_->drained()))) {
      const auto err = reply->error();
      const QString text = reply->errorString();
      if (err == QNetworkReply::SslHandshakeFailedError)
        setDownloadError(TlsHandshakeError(text));
      else
        setDownloadError(SocketError(text));
      co_return finish(false);
    }
    showProgress();
    const bool woke = co_await waitForWake(options_.idleTimeoutMs);
    if (!woke && alive(generation) && reply_ == reply) {
      setDownloadError(TimeoutError("The sync stream went silent"));
      co_return finish(false);
    }
  }
}

void StreamingSyncDownloader::feedParser() {
  if (!parser_ || !reply_) return;
  while (parser_->wantsBytes() && reply_->bytesAvailable() > 0)
    parser_->feed(reply_->read(std::min<qint64>(reply_->bytesAvailable(), 256 * 1024)));
}

// ---------------------------------------------------------------- protocol lines

QCoro::Task<bool> StreamingSyncDownloader::handleLine(quint64 generation, StreamLine line) {
  if (line.kind == StreamLine::Kind::Malformed) {
    qWarning().noquote() << "PowerSync: unreadable line from the sync service - reconnecting";
    co_return false;
  }
  ++streamLines_;
  switch (line.kind) {
    case StreamLine::Kind::Checkpoint:
      co_await writesSettled(generation);  // the progress counts what is stored
      if (!alive(generation)) co_return false;
      handleCheckpoint(line.body);
      break;
    case StreamLine::Kind::CheckpointDiff:
      co_await writesSettled(generation);
      if (!alive(generation)) co_return false;
      handleCheckpointDiff(line.body);
      break;
    case StreamLine::Kind::Data: co_await handleData(generation, std::move(line)); break;
    case StreamLine::Kind::Complete:
      co_await handleCheckpointComplete(generation);
      if (resetRequested_) co_return false;  // download the reset buckets again from the start
      break;
    case StreamLine::Kind::KeepAlive:
      --streamLines_;  // a keep-alive carries nothing
      if (line.tokenExpiresIn <= 0) {
        credentialsExpired_ = true;
        co_return false;
      }
      break;
    case StreamLine::Kind::Other:
    case StreamLine::Kind::Malformed: break;
  }
  co_return true;
}

void StreamingSyncDownloader::handleCheckpoint(const QJsonObject& c) {
  Checkpoint cp;
  cp.lastOpId = streamOpId(c.value("last_op_id"));
  if (c.contains("write_checkpoint") && !c.value("write_checkpoint").isNull())
    cp.writeCheckpoint = streamOpId(c.value("write_checkpoint"));
  for (const auto& b : c.value("buckets").toArray()) {
    const auto bo = b.toObject();
    cp.buckets[bo.value("bucket").toString()] = BucketTarget{
        quint32(qint64(bo.value("checksum").toDouble()) & 0xffffffff), qint64(bo.value("count").toDouble())};
  }
  target_ = std::move(cp);
  dataSinceComplete_ = true;
  updateProgress(-1);
}

void StreamingSyncDownloader::handleCheckpointDiff(const QJsonObject& c) {
  if (!target_) target_ = Checkpoint{};
  target_->lastOpId = streamOpId(c.value("last_op_id"));
  if (c.contains("write_checkpoint") && !c.value("write_checkpoint").isNull())
    target_->writeCheckpoint = streamOpId(c.value("write_checkpoint"));
  for (const auto& b : c.value("updated_buckets").toArray()) {
    const auto bo = b.toObject();
    target_->buckets[bo.value("bucket").toString()] = BucketTarget{
        quint32(qint64(bo.value("checksum").toDouble()) & 0xffffffff), qint64(bo.value("count").toDouble())};
  }
  for (const auto& b : c.value("removed_buckets").toArray())
    target_->buckets.erase(b.isString() ? b.toString() : b.toObject().value("bucket").toString());
  dataSinceComplete_ = true;
  updateProgress(-1);
}

QCoro::Task<void> StreamingSyncDownloader::handleData(quint64 generation, StreamLine d) {
  if (d.bucket.isEmpty()) co_return;
  // Lines are stored while the next ones are parsed. Enough operations wait for the writer that
  // it never waits for the UI thread's turn (beside a busy machine, a few milliseconds), and no
  // more, which would only hold memory (a few MB of parsed operations).
  constexpr qint64 kOpsAhead = 8000;
  while (alive(generation) && writer_ && writer_->pending() > 0 && opsInWriter_ >= kOpsAhead && !writeFailure_)
    co_await waitForWake(60000);
  if (!alive(generation) || !writer_ || writeFailure_) co_return;
  dataSinceComplete_ = true;
  const qint64 n = qint64(d.ops.size());
  opsInWriter_ += n;
  auto ops = std::make_shared<const std::vector<StreamOp>>(std::move(d.ops));
  writer_->submit(
      [this, bucket = d.bucket, ops, putsOnly = d.putsOnly](SqlExecutor& tx) {
        tx.execute("INSERT OR IGNORE INTO ps_buckets(name) VALUES (?)", {bucket});
        const Row b = tx.get("SELECT last_op, checksum, op_count FROM ps_buckets WHERE name = ?", {bucket});
        qint64 lastOp = b.integer("last_op");
        quint32 sum = quint32(b.integer("checksum"));
        qint64 count = b.integer("op_count");
        // A line of PUTs (and MOVEs), as a download mostly is, is kept aside in arrival order; a
        // REMOVE or a CLEAR works on the log as it stands, so what was kept aside goes in first.
        if (!putsOnly) IncomingFold::moveAll(tx);
        for (const StreamOp& op : *ops) {
          switch (op.kind) {
            case StreamOp::Kind::Put:
              if (putsOnly) {
                tx.execute(
                    "INSERT INTO ps_oplog_incoming(bucket, row_type, row_id, op_id, data) VALUES (?, ?, ?, ?, ?)",
                    {bucket, op.type, op.rowId, op.id, op.data});
              } else {
                tx.execute(
                    "INSERT OR REPLACE INTO ps_oplog(bucket, row_type, row_id, op_id, data) VALUES (?, ?, ?, ?, ?)",
                    {bucket, op.type, op.rowId, op.id, op.data});
                tx.execute("INSERT OR IGNORE INTO ps_updated_rows(row_type, row_id) VALUES (?, ?)",
                           {op.type, op.rowId});
              }
              sum = addChecksum(sum, op.checksum);
              ++count;
              break;
            case StreamOp::Kind::Remove:
              removalsMayBePending_ = true;
              tx.execute("DELETE FROM ps_oplog WHERE bucket = ? AND row_type = ? AND row_id = ?",
                         {bucket, op.type, op.rowId});
              tx.execute("INSERT OR IGNORE INTO ps_updated_rows(row_type, row_id) VALUES (?, ?)", {op.type, op.rowId});
              sum = addChecksum(sum, op.checksum);
              ++count;
              break;
            case StreamOp::Kind::Move:
              sum = addChecksum(sum, op.checksum);
              ++count;
              break;
            case StreamOp::Kind::Clear:
              // Everything before it is gone; its checksum stands for all it replaced.
              removalsMayBePending_ = true;
              tx.execute(
                  "INSERT OR IGNORE INTO ps_updated_rows(row_type, row_id) SELECT row_type, row_id FROM ps_oplog WHERE "
                  "bucket = ?",
                  {bucket});
              tx.execute("DELETE FROM ps_oplog WHERE bucket = ?", {bucket});
              sum = addChecksum(0, op.checksum);
              count = 1;
              break;
            case StreamOp::Kind::Unknown:
              qWarning().noquote() << "PowerSync: unknown operation" << op.data << "ignored";
              continue;
          }
          lastOp = std::max(lastOp, op.id);
        }
        tx.execute("UPDATE ps_buckets SET last_op = ?, checksum = ?, op_count = ? WHERE name = ?",
                   {lastOp, qint64(sum), count, bucket});
      },
      [this, n](std::exception_ptr e) {
        opsInWriter_ -= n;
        if (e && !writeFailure_) writeFailure_ = e;
        if (!e && store_) clearStorageFailure(*store_);
        wakeAll();
      },
      int(std::max<qint64>(1, n)));
  updateProgress(n);
}

void StreamingSyncDownloader::updateProgress(qint64 received) {
  if (!target_) return;
  if (received < 0) {
    // A new target: what is still to come is the service's count minus what we hold.
    qint64 total = 0;
    for (const auto& [name, b] : target_->buckets) {
      auto r = store_->getOptional("SELECT op_count FROM ps_buckets WHERE name = ?", {name});
      total += std::max<qint64>(0, b.count - (r ? r->integer("op_count") : 0));
    }
    progressTotal_ = total;
    progressDone_ = 0;
  } else {
    progressDone_ = std::min(progressTotal_, progressDone_ + received);
  }
  // The first line of a target shows at once; later ones at most every so often.
  progressShown_ = false;
  constexpr qint64 kProgressEveryMs = 100;
  if (received < 0 || progressDone_ == received || !progressShownAt_.isValid() ||
      progressShownAt_.elapsed() >= kProgressEveryMs)
    showProgress();
}

void StreamingSyncDownloader::showProgress() {
  if (progressShown_ || !store_) return;
  progressShown_ = true;
  progressShownAt_.start();
  const bool downloading = progressTotal_ > 0 && progressDone_ < progressTotal_;
  setStatus([&](SyncStatus& s) {
    s.downloading = downloading || (progressTotal_ > 0 && s.downloading);
    if (progressTotal_ > 0)
      s.downloadProgress = DownloadProgress{progressTotal_, progressDone_};
    else
      s.downloadProgress.reset();
  });
}

QCoro::Task<void> StreamingSyncDownloader::handleCheckpointComplete(quint64 generation) {
  co_await writesSettled(generation);  // the checksums are those of every operation stored
  if (!alive(generation) || writeFailure_ || !target_) co_return;
  if (!co_await validateCheckpoint(generation)) co_return;
  if (!alive(generation) || !target_) co_return;
  completed_ = target_;
  dataSinceComplete_ = false;
  progressShown_ = true;
  setStatus([](SyncStatus& s) {
    s.downloading = false;
    s.downloadProgress.reset();
  });
  tryApplyHeld();
}

QCoro::Task<bool> StreamingSyncDownloader::validateCheckpoint(quint64 generation) {
  QStringList failed;
  for (const auto& [name, b] : target_->buckets) {
    auto r = store_->getOptional("SELECT checksum FROM ps_buckets WHERE name = ?", {name});
    const quint32 local = r ? quint32(r->integer("checksum")) : 0;
    if (local != b.checksum) failed << name;
  }
  if (failed.isEmpty()) co_return true;
  checksumFailures_ += int(failed.size());
  qWarning().noquote() << "PowerSync: checksum mismatch in" << failed.join(", ") << "- downloading again";
  const std::function<void(SqlExecutor&)> reset = [this, failed](SqlExecutor& tx) {
    for (const auto& name : failed) resetBucket(tx, name, false);
  };
  co_await write(generation, reset);
  resetRequested_ = true;
  co_return false;
}

void StreamingSyncDownloader::resetBucket(SqlExecutor& tx, const QString& bucket, bool forget) {
  removalsMayBePending_ = true;
  IncomingFold::moveAll(tx);
  tx.execute(
      "INSERT OR IGNORE INTO ps_updated_rows(row_type, row_id) SELECT row_type, row_id FROM ps_oplog WHERE bucket = ?",
      {bucket});
  tx.execute("DELETE FROM ps_oplog WHERE bucket = ?", {bucket});
  if (forget)
    tx.execute("DELETE FROM ps_buckets WHERE name = ?", {bucket});
  else
    tx.execute("UPDATE ps_buckets SET last_op = 0, checksum = 0, op_count = 0 WHERE name = ?", {bucket});
}

void StreamingSyncDownloader::tryApplyHeld() {
  if (!running_ || !completed_ || dataSinceComplete_ || applying_) return;
  if (store_->pendingUploadCount() > 0) {
    needWriteCheckpoint_ = true;  // local writes win until the service has them
    return;
  }
  if (needWriteCheckpoint_) {
    if (!writeTarget_) {
      if (!fetchingWriteCheckpoint_) fetchWriteCheckpoint(generation_);
      return;
    }
    if (!completed_->writeCheckpoint || *completed_->writeCheckpoint < *writeTarget_) return;
    needWriteCheckpoint_ = false;
    writeTarget_.reset();
  }
  // The queue's sequence now, when the checkpoint is judged free of local writes: one made and
  // uploaded before the first batch runs on the writer is newer than the checkpoint too.
  applyCheckpoint(generation_, crudSequence());
}

struct StreamingSyncDownloader::ApplyState {
  bool started = false;
  qint64 crudSeq = 0;  // the upload queue's sequence when the apply was decided
  bool held = false;   // a local write came first: the rest waits for its upload
  bool finished = false;
  // Operations kept aside go into the log first (lives across the apply's transactions).
  IncomingFold fold;
  bool folded = false;
  // The store had never completed a sync when the apply was decided: the first-sync screen is
  // all a user reaches until it ends, so no search reads the indexes it defers.
  bool firstSync = false;
  bool deferDecided = false;
};

QCoro::Task<void> StreamingSyncDownloader::applyCheckpoint(quint64 generation, qint64 decidedAtCrudSeq) {
  applying_ = true;
  const Checkpoint cp = *completed_;
  completed_.reset();
  const auto life = life_;
  auto state = std::make_shared<ApplyState>();
  state->crudSeq = decidedAtCrudSeq;
  state->firstSync = store_->status().hasSynced == false;
  const int rows =
      std::max(1, state->firstSync ? options_.firstSyncApplyRowsPerTransaction : options_.applyRowsPerTransaction);
  std::exception_ptr failure;
  // Named, not a temporary of the co_await: GCC 12 destroys such a temporary twice.
  const std::function<void(SqlExecutor&)> batch = [this, state, buckets = cp.buckets, rows](SqlExecutor& tx) {
    applySome(tx, *state, buckets, rows);
  };
  try {
    while (alive(generation) && !state->held && !state->finished) {
      const bool ok = co_await write(generation, batch);
      if (!*life) co_return;
      if (!ok) break;
    }
  } catch (...) {
    if (!*life) co_return;
    failure = std::current_exception();
  }
  if (state->finished && alive(generation)) {
    // The last commit has the live queries re-run (after a first sync, on a schema their
    // connection reads afresh); what the synced state brings (the shell) comes on a later pass
    // of the event loop, after a wait of its own, so input is read between the two.
    co_await sleepMs(generation, 2);
    if (!*life) co_return;
  }
  applying_ = false;
  if (alive(generation)) {
    if (state->finished) {
      removalsMayBePending_ = false;  // only once the whole apply has committed
      ++checkpointsApplied_;
      store_->markSynced(options_.nowUtc());
      clearStorageFailure(*store_);
      emit checkpointApplied();
    } else if (state->held) {
      // The rows written so far stay (each batch was whole); the rest waits, as a checkpoint
      // does that meets a local write, for the upload and the service's write checkpoint.
      if (!completed_) completed_ = cp;
      needWriteCheckpoint_ = true;
    } else if (failure && !writeFailure_) {
      // As a failed write of the stream: the stream ends and the next one brings the
      // checkpoint again; what was applied stays and what was not is still marked changed.
      writeFailure_ = failure;
    }
  }
  wakeAll();
  // A held checkpoint may go once its upload is through; one that came while this apply ran
  // (after a restart) goes now.
  tryApplyHeld();
}

namespace {

// Turns a connection's triggers off for its lifetime (none given: does nothing).
class TriggersOff {
public:
  explicit TriggersOff(sqlite3* db) : db_(db) {
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  }
  TriggersOff(const TriggersOff&) = delete;
  TriggersOff& operator=(const TriggersOff&) = delete;
  ~TriggersOff() {
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
  }

private:
  sqlite3* db_;
};

}  // namespace

void StreamingSyncDownloader::applySome(SqlExecutor& tx, ApplyState& state,
                                        const std::map<QString, BucketTarget>& buckets, int rows) {
  // Local writes win until uploaded: nothing may wait in the queue when the apply starts, and
  // nothing may have been written locally since it was decided (a change made and uploaded
  // before the first batch, or between two batches, is newer than this checkpoint).
  const auto seqRow = tx.getOptional("SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'");
  const qint64 seq = seqRow ? seqRow->integer("seq") : 0;
  if (seq != state.crudSeq) {
    state.held = true;
    return;
  }
  if (!state.started) {
    if (tx.getOptional("SELECT 1 FROM ps_crud LIMIT 1")) {
      state.held = true;
      return;
    }
    state.started = true;
    // Buckets the service no longer sends give up their rows.
    for (const Row& r : tx.getAll("SELECT name FROM ps_buckets"))
      if (!buckets.count(r.text("name"))) resetBucket(tx, r.text("name"), true);
    restoreDeferredIndexes(tx, QString());  // left by an apply that stopped midway
  }
  if (!state.folded) {
    state.folded = state.fold.moveSome(tx);
    if (state.fold.inParts()) return;  // a part has its transaction to itself
  }
  if (!state.deferDecided) {
    state.deferDecided = true;
    if (state.firstSync) deferIndexes(tx);
  }
  // The changed rows in key order, at most `rows` of them: every row of the tables before the
  // last one reached, and of that table the rows up to the last one.
  const auto last = tx.getOptional(
      "SELECT row_type, row_id FROM ps_updated_rows ORDER BY row_type, row_id LIMIT 1 OFFSET ?", {rows - 1});
  const bool removals = removalsMayBePending_;
  for (;;) {
    const auto next = tx.getOptional("SELECT row_type FROM ps_updated_rows ORDER BY row_type, row_id LIMIT 1");
    if (!next) break;
    const QString type = next->text("row_type");
    const bool bounded = last && last->text("row_type") == type;
    SqlArgs args{type};
    if (bounded) args << last->text("row_id");
    const QString upTo = bounded ? QStringLiteral(" AND u.row_id <= ?") : QString();
    const Table* table = schema_->table(type);
    if (table && !table->localOnly) {  // others are not ours to write
      std::vector<const Schema::BatchWork*> work;
      for (const auto& w : schema_->batchWork)
        if (w.table == type) work.push_back(&w);
      // The triggers whose work is done once for the batch skip its rows (see Schema::batchWork).
      const QString batchTable = QLatin1String(kDownloadBatchTable);
      const QString ids = QStringLiteral("(SELECT u.row_id AS id FROM ps_updated_rows u WHERE u.row_type = ?1") +
                          (bounded ? QStringLiteral(" AND u.row_id <= ?2)") : QStringLiteral(")"));
      auto runWork = [&](QStringList Schema::BatchWork::*which) {
        for (const auto* w : work)
          for (QString sql : w->*which) {
            const bool reads = sql.contains(QStringLiteral("{batch}"));
            tx.execute(sql.replace(QStringLiteral("{batch}"), ids), reads ? args : SqlArgs{});
          }
      };
      if (!work.empty()) {
        tx.execute("INSERT OR IGNORE INTO " + batchTable + " (name) VALUES (?)", {type});
        runWork(&Schema::BatchWork::before);
      }
      {
        // A batch's rows skip the table's insert triggers (their work is the batch's): with
        // triggers off on this connection, SQLite does not even call them, row by row, to find
        // that out. Back on before anything else is written.
        TriggersOff off(work.empty() ? nullptr : tx.connection());
        applyRows(tx, *table, args);
      }
      if (removals)
        tx.execute(
            "DELETE FROM " + quoteIdent(type) +
                " WHERE id IN (SELECT u.row_id FROM ps_updated_rows u WHERE u.row_type = ?" + upTo +
                " AND NOT EXISTS (SELECT 1 FROM ps_oplog o WHERE o.row_type = u.row_type AND o.row_id = u.row_id))",
            args);
      if (!work.empty()) {
        runWork(&Schema::BatchWork::after);
        for (const auto* w : work)
          if (w->afterInCode) w->afterInCode(tx, ids, args);
        tx.execute("DELETE FROM " + batchTable + " WHERE name = ?", {type});
      }
    }
    tx.execute(bounded ? QStringLiteral("DELETE FROM ps_updated_rows WHERE row_type = ? AND row_id <= ?")
                       : QStringLiteral("DELETE FROM ps_updated_rows WHERE row_type = ?"),
               args);
    if (bounded) break;
    restoreDeferredIndexes(tx, type);  // the table's last rows are in: built in this transaction
  }
  state.finished = !tx.getOptional("SELECT 1 FROM ps_updated_rows LIMIT 1");
  if (state.finished) restoreDeferredIndexes(tx, QString());
}

// ---------------------------------------------------------------- write checkpoint

void StreamingSyncDownloader::uploadQueueDrained() {
  if (!running_ || !store_) return;
  if (store_->pendingUploadCount() > 0) return;
  const qint64 seq = crudSequence();
  if (seq != lastCrudSeq_) {
    // Something was uploaded since the last look: wait for the service to include it.
    lastCrudSeq_ = seq;
    needWriteCheckpoint_ = true;
    writeTarget_.reset();
    fetchWriteCheckpoint(generation_);
    return;
  }
  tryApplyHeld();
}

QCoro::Task<void> StreamingSyncDownloader::fetchWriteCheckpoint(quint64 generation) {
  if (fetchingWriteCheckpoint_) co_return;
  fetchingWriteCheckpoint_ = true;
  const auto life = life_;
  int delay = options_.retryDelayMs;
  while (alive(generation) && needWriteCheckpoint_ && !writeTarget_) {
    SyncCredentials creds = creds_;
    std::optional<qint64> got;
    try {
      if (creds.token.isEmpty()) {
        auto fresh = co_await connector_->fetchCredentials();
        if (!*life) co_return;
        if (!alive(generation)) break;
        if (fresh) creds = *fresh;
      }
      if (!creds.token.isEmpty()) {
        QString base = creds.endpoint;
        while (base.endsWith('/')) base.chop(1);
        QNetworkRequest req(QUrl(base + "/write-checkpoint2.json?client_id=" +
                                 QString::fromLatin1(QUrl::toPercentEncoding(store_->clientId()))));
        req.setRawHeader("Authorization", "Token " + creds.token.toUtf8());
        req.setTransferTimeout(30000);
        keepRedirectsInOrigin(req);
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(nam_->get(req),
                                                                       [](QNetworkReply* r) { r->deleteLater(); });
        co_await reply.get();
        if (!alive(generation)) break;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
        if (status == 200)
          got = streamOpId(o.value("data").toObject().value("write_checkpoint"));
        else if (status == 401)
          credentialsExpired_ = true;
        else if (const auto redirect = unfollowedRedirect(*reply))
          qWarning().noquote() << "PowerSync:" << *redirect;
        else
          qWarning().noquote() << "PowerSync: write checkpoint request failed:" << status << reply->errorString();
      }
    } catch (const std::exception& e) {
      if (!*life) co_return;
      qWarning().noquote() << "PowerSync: write checkpoint request failed:" << e.what();
    }
    if (!alive(generation)) break;
    if (got) {
      writeTarget_ = *got;
      break;
    }
    co_await sleepMs(generation, delay);
    delay = std::min(delay * 2, options_.maxRetryDelayMs);
  }
  fetchingWriteCheckpoint_ = false;
  if (alive(generation) && writeTarget_) tryApplyHeld();
}

}  // namespace zanvo
