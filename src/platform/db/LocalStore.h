#pragma once
// The local database: one SQLite file opened with the program's schema, WAL mode, one
// writer. It records every local change to a synced table in the upload queue `ps_crud`,
// runs live queries (`watch`) that re-run after each committed change to a table they
// read, and carries the sync status. All calls are made on the thread that opened it
// (the UI thread); each statement is short, and results arrive on that thread.
#include "platform/db/Row.h"
#include "platform/db/Schema.h"
#include "platform/db/SyncConnector.h"
#include "platform/db/SyncStatus.h"
#include "platform/errors/Errors.h"
#include "platform/sync/RetryBackoff.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <atomic>
#include <functional>
#include <memory>

struct sqlite3;

namespace zanvo {
struct CachedStatement;
}

namespace zanvo {

class TransactionScope;

// Why the database file cannot be used any more: its pages are damaged or it is not a
// database (SQLITE_CORRUPT, SQLITE_NOTADB), or it, its companions or its folder may not be
// written or made (SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_PERM, SQLITE_AUTH): a permissions
// problem, never damage, so nothing is set aside for it.
enum class StoreFileFailure { damaged, readOnly };
// The failure an SQLite result code (primary or extended) stands for, if any.
std::optional<StoreFileFailure> storeFileFailureOf(int resultCode);

struct ExecResult {
  qint64 changes = 0;
  qint64 lastInsertRowId = 0;
};

// Statements run inside a transaction or on the store directly.
class SqlExecutor {
public:
  virtual ~SqlExecutor() = default;
  virtual ExecResult execute(const QString& sql, const SqlArgs& args = {}) = 0;
  virtual Rows getAll(const QString& sql, const SqlArgs& args = {}) = 0;
  // The connection the statements run on, for a caller stepping statements of its own there
  // (in the same transaction; it finalizes them before it returns), or null where there is none.
  virtual sqlite3* connection() { return nullptr; }
  std::optional<Row> getOptional(const QString& sql, const SqlArgs& args = {});
  // Throws SqliteError when the query gives no row.
  Row get(const QString& sql, const SqlArgs& args = {});
};

class LocalStore;

// A live query. Destroying the handle stops it.
class Watch {
public:
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  const QSet<QString>& tables() const { return tables_; }
private:
  friend class LocalStore;
  Watch() = default;
  // Guarded: a provider may release its watch after the store is gone (a test replacing the
  // store, the end of the program).
  QPointer<LocalStore> store_;
  quint64 id_ = 0;
  QSet<QString> tables_;
};

class LocalStore : public QObject, public SqlExecutor {
  Q_OBJECT
public:
  struct OpenOptions {
    // Open as SQLite does a file the system will not let it write (tests).
    bool readOnly = false;
    // Run `PRAGMA quick_check` over the file: at open for a file up to kQuickCheckInlineBytes
    // (a damaged one then fails to open with SQLITE_CORRUPT), else on a thread of its own
    // right after open. Either way nothing is uploaded before the file passed; damage found
    // is told through fileFailed like damage met by a statement.
    bool checkIntegrity = false;
    // Files larger than this are checked on the thread (tests lower it).
    qint64 inlineCheckBytes = kQuickCheckInlineBytes;
  };
  // The largest file checked at open, before the first frame: quick_check reads every page,
  // and bench_integrity measured it on the large shop (see the architecture notes).
  static constexpr qint64 kQuickCheckInlineBytes = qint64(64) << 20;
  // Opens (creating when missing) the database at `path` with `schema`. Throws SqliteError
  // when the file is not a usable database, or (SQLITE_READONLY) may not be written.
  static std::unique_ptr<LocalStore> open(const QString& path, const Schema& schema, OpenOptions options);
  static std::unique_ptr<LocalStore> open(const QString& path, const Schema& schema) { return open(path, schema, {}); }
  ~LocalStore() override;

  const QString& path() const { return path_; }
  const Schema& schema() const { return schema_; }

  // One auto-commit statement (one upload-queue transaction id when it changes synced rows).
  ExecResult execute(const QString& sql, const SqlArgs& args = {}) override;
  Rows getAll(const QString& sql, const SqlArgs& args = {}) override;
  sqlite3* connection() override { return db_; }

  // Runs `fn` in one write transaction: committed when it returns, rolled back (and the
  // exception passed on) when it throws. Every change inside shares one queue tx_id.
  template <class F>
  auto writeTransaction(F&& fn) -> decltype(fn(std::declval<SqlExecutor&>()));
  // Runs `fn` on a consistent snapshot.
  template <class F>
  auto readTransaction(F&& fn) -> decltype(fn(std::declval<SqlExecutor&>()));

  using RowsCallback = std::function<void(const Rows&)>;
  using ErrorCallback = std::function<void(const SqliteError&)>;
  // Calls `onData` at once with the current result, then after every committed change to
  // a table the statement reads (or to one of `extraTables`). A failing statement calls
  // `onError` (at once, and again when a later re-run fails). An empty `sql` reads nothing:
  // `onData` gets no rows, at once and after each commit to one of `extraTables`.
  std::unique_ptr<Watch> watch(const QString& sql, const SqlArgs& args, RowsCallback onData,
                               ErrorCallback onError = {}, const QStringList& extraTables = {});
  // The tables a statement reads (what `watch` listens to).
  QSet<QString> tablesRead(const QString& sql);
  // Watches open now.
  std::size_t watchCount() const;

  // --- upload queue ---
  // The oldest entries of the queue, at most `limit`, or none when the queue is empty.
  std::optional<CrudBatch> getCrudBatch(int limit = 100);
  // Removes the entries of a batch once the backend has taken them ("batch done").
  void completeCrudBatch(const CrudBatch& batch);
  qint64 pendingUploadCount();

  // --- sync ---
  const SyncStatus& status() const { return status_; }
  void setStatus(const SyncStatus& status);  // used by the sync engine; emits statusChanged
  void setDownloader(std::shared_ptr<SyncDownloader> downloader) { downloader_ = std::move(downloader); }
  QCoro::Task<void> connect(std::shared_ptr<SyncConnector> connector);
  QCoro::Task<void> disconnect();
  // Disconnects and empties every table of the schema and the upload queue in one write
  // transaction; the status returns to its initial value and the sync memory is forgotten.
  QCoro::Task<void> disconnectAndClear();
  bool isConnectRequested() const { return connector_ != nullptr; }
  // Marks a complete download (last sync time = now, has-synced = yes) and remembers it.
  void markSynced(const QDateTime& whenUtc);
  // Applies downloaded rows without queueing them: `fn` runs in one write transaction.
  void applyDownloaded(const std::function<void(SqlExecutor&)>& fn);
  // Another connection to the file (the sync's writer) committed changes to `tables`: the
  // watches reading them re-run as after a commit of the store's own.
  void noteCommittedElsewhere(const QSet<QString>& tables);
  // Tells the upload loop that new queue entries may exist (called after local writes).
  void scheduleUpload();
  // Pause after a failed upload attempt: `ms` after the first failure, doubling (with jitter)
  // after each failure in a row up to `maxMs` (eight times `ms` when not given); a successful
  // attempt starts over. Tests shorten it.
  void setUploadRetryDelayMs(int ms, int maxMs = 0) { uploadBackoff_.setLimits(ms, maxMs > 0 ? maxMs : ms * 8); }
  RetryBackoff& uploadBackoff() { return uploadBackoff_; }
  // How the upload loop waits between attempts; tests record the delays instead of waiting.
  // The default wait ends early when the store is connected again (a sign-in).
  void setUploadSleep(std::function<QCoro::Task<void>(int ms)> sleep) { uploadSleep_ = std::move(sleep); }
  // Calls of the connector's upload made by the loop so far, failed ones included.
  qint64 uploadAttempts() const { return uploadAttempts_; }
  // A stable id of this database for the sync service.
  QString clientId();

  // --- write-ahead log ---
  // Checkpoints run on a thread of the store's (platform/db/WalCheckpointer), never inside a
  // commit. Returns once the one asked for, if any, has run.
  void settleCheckpoints();
  // Copies the whole log into the main file and empties it, waiting for readers up to the busy
  // timeout. False when a reader still held it then (the log is left as it was).
  bool checkpointTruncate();

  // Closes the file (leaving its -wal as it is) so it can be moved; later statements run on
  // an empty in-memory database and fail. For setting a failed file aside before a restart.
  void releaseFile();
  bool fileReleased() const { return fileReleased_; }
  // The failure that was told through fileFailed, if any.
  std::optional<StoreFileFailure> fileFailure() const { return fileFailure_; }
  // Whether the file passed its integrity check (true when none was asked for). Uploads wait
  // for it.
  bool integrityConfirmed() const { return integrityConfirmed_; }
  // The first result line of `PRAGMA quick_check` on the file at `path` ("ok" when whole), or
  // the error that stopped it. Runs on its own read-only connection; `interrupt`, when given,
  // is set to that connection's handle while the check runs.
  static QString quickCheck(const QString& path, std::atomic<sqlite3*>* interrupt = nullptr);

  // Internal: used by Watch and the transaction helpers.
  void removeWatch(quint64 id);
  sqlite3* handle() const { return db_; }
  // Internal: every SQLite failure of the connection `db` passes here on its way out.
  static void noteFailure(sqlite3* db, int resultCode, const QString& message);

signals:
  void statusChanged(const zanvo::SyncStatus& status);
  // The file failed (see StoreFileFailure). Told once, on the event-loop turn after the
  // failing statement, so the program can leave for the local-database error screen.
  void fileFailed(zanvo::StoreFileFailure kind, const QString& message);

private:
  friend class TransactionScope;
  LocalStore(QString path, const Schema& schema, sqlite3* db);
  void initialise();
  void beginWrite();
  void commitWrite();
  void rollbackWrite();
  void beginRead();
  void endRead();
  void notifyWatchers();
  void rerunWatch(quint64 id);
  QCoro::Task<void> uploadLoop();
  void loadSyncMemory();
  // The cached prepared statement for `sql` (prepared on first use); none for a blank text.
  // With `isScript`, a text of several statements is reported there instead of prepared.
  CachedStatement* statementFor(const QString& sql, bool* isScript);

  class Executor;
  struct WatchEntry;
  struct Impl;
  QString path_;
  Schema schema_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Impl> impl_;
  SyncStatus status_;
  std::shared_ptr<SyncConnector> connector_;
  std::shared_ptr<SyncDownloader> downloader_;
  RetryBackoff uploadBackoff_{5000, 60000};
  std::function<QCoro::Task<void>(int ms)> uploadSleep_;
  qint64 uploadAttempts_ = 0;
  qint64 uploadWakes_ = 0;  // a new connection ends the loop's pause
  std::optional<StoreFileFailure> fileFailure_;
  bool fileReleased_ = false;
  bool integrityConfirmed_ = true;
  void startIntegrityCheck();
  void onIntegrityChecked(const QString& result);
  void stopIntegrityCheck();
};

// --- template bodies ---

class TransactionScope {
public:
  TransactionScope(LocalStore& store, bool write);
  ~TransactionScope();  // rolls back when not committed
  void commit();
  SqlExecutor& executor();
private:
  LocalStore& store_;
  bool write_;
  bool done_ = false;
};

template <class F>
auto runInTransaction(LocalStore& store, bool write, F&& fn) -> decltype(fn(std::declval<SqlExecutor&>())) {
  TransactionScope scope(store, write);
  if constexpr (std::is_void_v<decltype(fn(scope.executor()))>) {
    fn(scope.executor());
    scope.commit();
  } else {
    auto result = fn(scope.executor());
    scope.commit();
    return result;
  }
}

template <class F>
auto LocalStore::writeTransaction(F&& fn) -> decltype(fn(std::declval<SqlExecutor&>())) {
  return runInTransaction(*this, true, std::forward<F>(fn));
}

template <class F>
auto LocalStore::readTransaction(F&& fn) -> decltype(fn(std::declval<SqlExecutor&>())) {
  return runInTransaction(*this, false, std::forward<F>(fn));
}

}  // namespace zanvo
