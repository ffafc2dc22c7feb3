#pragma once
// The download side of sync: keeps one streaming request open to the sync service, stores the
// operations of each bucket as they arrive (tables ps_buckets, ps_oplog, ps_updated_rows of
// the same database; lines of PUTs wait in ps_oplog_incoming, in arrival order, and go into the
// log in key order when a checkpoint is applied) and, at each complete checkpoint whose bucket
// checksums match, applies the changed rows to the tables. Local writes win until uploaded: a
// checkpoint is applied only while the upload queue is empty and the service has caught up
// with this client's uploads (its write checkpoint). Failures reconnect with backoff and show
// in the status.
//
// The writing happens on a thread of its own (platform/sync/SyncWriter), in order: data lines
// share transactions of up to 1,000 operations, and a checkpoint is applied in transactions of
// at most `applyRowsPerTransaction` rows (`firstSyncApplyRowsPerTransaction` in a first sync),
// after each of which the live queries re-run. The
// stream's bytes arrive on the UI thread and go straight to a parser of their own thread
// (platform/sync/SyncStreamParser), whose lines come back ready to store; no line is handled
// while an apply is under way.
#include "platform/db/LocalStore.h"
#include "platform/db/SyncConnector.h"
#include "platform/sync/RetryBackoff.h"
#include "platform/sync/SyncStreamParser.h"
#include "platform/sync/SyncWriter.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
struct sqlite3;

namespace zanvo {

// Moves the operations kept aside on arrival (ps_oplog_incoming) into the log and marks their
// rows changed, in key order, so both b-trees are written page after page. A large arrival goes
// a part per call, each in a transaction of its own, so the log written by one stays short; the
// arrivals are emptied with the last part, and parts moved before a stop are moved again,
// unchanged, by a fold made afresh. The later of two operations of one row in one bucket
// replaces the earlier, as when each was stored on arrival.
class IncomingFold {
public:
  // `opsPerPart`: operations moved per call; 0 sizes the parts by the operations' data.
  explicit IncomingFold(qint64 opsPerPart = 0) : opsPerPart_(opsPerPart) {}
  // Moves the next part (the first call plans the parts); true once everything is moved.
  bool moveSome(SqlExecutor& tx);
  // Whether the arrivals were too many for one go: each call then moved a part and nothing else
  // should share its transaction.
  bool inParts() const { return total_ > 0; }
  // Moves everything in one go (a CLEAR, a REMOVE or a bucket reset works on the log as it stands).
  static void moveAll(SqlExecutor& tx);
  // The statement of a part read in code: it moves the operations whose row ids in
  // ps_oplog_incoming its one value lists, a JSON array.
  static QString partSql();

private:
  // An arrival's key: its three texts lie one after another in `bytes_` from `at`.
  struct Key {
    qint64 rowid;
    std::size_t at;
    quint32 type, id, bucket;  // their lengths in bytes
  };
  bool readKeys(sqlite3* db, qint64 expected);
  void movePartInCode(sqlite3* db, qint64 from, qint64 upTo);

  qint64 opsPerPart_;
  bool planned_ = false;
  bool done_ = false;
  bool sortedTable_ = false;  // sorted by SQLite into a TEMP table: no connection, or a key not text
  qint64 total_ = 0;
  qint64 moved_ = 0;
  std::string bytes_;
  std::vector<Key> keys_;  // in key order
};

class StreamingSyncDownloader : public QObject, public SyncDownloader {
  Q_OBJECT
public:
  struct Options {
    int retryDelayMs = 1000;  // first pause after a failure; doubles up to maxRetryDelayMs
    int maxRetryDelayMs = 30000;
    int idleTimeoutMs = 120000;         // no line for this long counts as a lost connection
    std::function<QDateTime()> nowUtc;  // the clock for "last synced at"
    // A number in [0, 1) for the jitter of the pauses; tests pin it.
    std::function<double()> random;
    // Told each pause before a reconnect, in milliseconds (tests).
    std::function<void(int ms)> onRetryPause;
    // Rows of a checkpoint written per transaction; a checkpoint of no more rows is applied in
    // one. Each such transaction holds a local write back for its length.
    int applyRowsPerTransaction = 1000;
    // The same in a first sync: no sale waits on it (the till shows the first sync until it
    // ends) and fewer commits write each page of a large download's tables fewer times.
    int firstSyncApplyRowsPerTransaction = 5000;
    // The write-ahead log's length past which the download's writer waits for it to be copied.
    int writerLogPages = SyncWriter::kDefaultCatchUpPages;
  };

  StreamingSyncDownloader();
  explicit StreamingSyncDownloader(Options options);
  ~StreamingSyncDownloader() override;

  void start(LocalStore& store, SyncConnector& connector) override;
  void stop() override;
  void uploadQueueDrained() override;

  // Creates the bucket tables when missing.
  static void ensureTables(SqlExecutor& db);
  // The statement that writes the changed rows of one table from their latest operations
  // (the table's name is bound as its first value; with `upToRow`, a row id as the second,
  // the last changed row written).
  static QString applyRowsSql(const Table& table, bool upToRow = false);
  // What that statement selects from, up to its order: its values, as there; read for the row
  // id and data (`SELECT row_id, data ` and this), each changed row once, in the order written.
  static QString changedRowsSql(bool upToRow = false);
  // The changed rows' operations (row id, data, op id), ungrouped and in no given order: the
  // apply picks each row's latest and orders them in code.
  static QString changedOperationsSql(bool upToRow = false);
  // Writes the changed rows of one table as applyRowsSql's statement does (`args` as it takes
  // them), each row's data read in code where the executor lends its connection.
  static void applyRows(SqlExecutor& tx, const Table& table, const SqlArgs& args);
  // The sum of op checksums, kept as an unsigned 32-bit value.
  static quint32 addChecksum(quint32 a, qint64 b) { return quint32(a + quint32(qint64(b) & 0xffffffff)); }

  // Counters for tests and diagnostics.
  int checkpointsApplied() const { return checkpointsApplied_; }
  int checksumFailures() const { return checksumFailures_; }
  int streamsOpened() const { return streamsOpened_; }
  bool holdingCheckpoint() const;

signals:
  void checkpointApplied();

private:
  // Coroutines of this object wait here for the stream, a stop or a time-out. Each waiter is
  // resumed exactly once, from the event loop.
  struct Waiter;
  struct WakeOrTimeout;
  WakeOrTimeout waitForWake(int ms);
  void wake(const std::shared_ptr<Waiter>& w, bool timedOut);
  void wakeAll();
  std::vector<std::shared_ptr<Waiter>> waiters_;  // waiting
  std::vector<std::shared_ptr<Waiter>> waking_;   // woken, resumption queued
  // False once this object is destroyed; coroutines awaiting another object's task keep a copy.
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);

  struct BucketTarget {
    quint32 checksum = 0;
    qint64 count = 0;
  };
  struct Checkpoint {
    qint64 lastOpId = 0;
    std::optional<qint64> writeCheckpoint;
    std::map<QString, BucketTarget> buckets;
  };

  QCoro::Task<void> run(quint64 generation);
  QCoro::Task<bool> streamOnce(quint64 generation, SyncCredentials creds);
  QCoro::Task<void> fetchWriteCheckpoint(quint64 generation);
  QCoro::Task<void> sleepMs(quint64 generation, int ms);
  bool alive(quint64 generation) const { return running_ && generation_ == generation; }

  // One line of the stream; false asks for a reconnect.
  QCoro::Task<bool> handleLine(quint64 generation, StreamLine line);
  // Gives the parser what the reply holds, as much as it takes now.
  void feedParser();
  void handleCheckpoint(const QJsonObject& c);
  void handleCheckpointDiff(const QJsonObject& c);
  QCoro::Task<void> handleData(quint64 generation, StreamLine d);
  QCoro::Task<void> handleCheckpointComplete(quint64 generation);
  // Checks checksums; applies when allowed. Returns false when a bucket had to be reset.
  QCoro::Task<bool> validateCheckpoint(quint64 generation);
  void tryApplyHeld();
  // `decidedAtCrudSeq`: the upload queue's sequence when the apply was decided.
  QCoro::Task<void> applyCheckpoint(quint64 generation, qint64 decidedAtCrudSeq);
  struct ApplyState;
  // One transaction of an apply, on the writer's thread.
  void applySome(SqlExecutor& tx, ApplyState& state, const std::map<QString, BucketTarget>& buckets, int rows);
  void resetBucket(SqlExecutor& tx, const QString& bucket, bool forget);
  // See Schema::deferredIndexes: drops those of the tables a first sync fills from empty, noting
  // each in ps_deferred_indexes in the same transaction; and makes again those noted for
  // `table` (all when empty) that are missing.
  void deferIndexes(SqlExecutor& tx);
  static void restoreDeferredIndexes(SqlExecutor& tx, const QString& table);
  // Runs `job` on the writer and waits for it: false when stopped meanwhile; a failed job
  // throws here.
  QCoro::Task<bool> write(quint64 generation, std::function<void(SqlExecutor&)> job);
  // Waits until every write asked for has been made and no apply is under way.
  QCoro::Task<void> writesSettled(quint64 generation);
  void closeWriter();
  void reportWriteFailure();  // shows writeFailure_ as the download error
  void updateProgress(qint64 received);
  void showProgress();
  void setStatus(const std::function<void(SyncStatus&)>& change);
  void setDownloadError(const AppError& e);
  qint64 crudSequence();

  Options options_;
  LocalStore* store_ = nullptr;
  std::shared_ptr<const Schema> schema_;  // the store's, read on the writer's thread
  std::unique_ptr<SyncWriter> writer_;
  std::exception_ptr writeFailure_;  // a write of the stream's data failed: the stream ends
  qint64 opsInWriter_ = 0;           // operations of data lines handed to the writer, not yet stored
  bool applying_ = false;
  SyncConnector* connector_ = nullptr;
  QNetworkAccessManager* nam_ = nullptr;
  QNetworkReply* reply_ = nullptr;
  std::unique_ptr<SyncStreamParser> parser_;  // the open stream's, once it answered 200
  bool running_ = false;
  quint64 generation_ = 0;
  RetryBackoff backoff_{1000, 30000};
  int streamLines_ = 0;  // lines of the stream open now that carried something
  bool reconnectRequested_ = false;
  bool resetRequested_ = false;
  bool credentialsExpired_ = false;

  std::optional<Checkpoint> target_;     // the state the service is sending
  std::optional<Checkpoint> completed_;  // complete and checksum-valid, not yet applied
  bool dataSinceComplete_ = false;
  // Whether a row named in ps_updated_rows may have lost its last operation (a REMOVE, a CLEAR,
  // a bucket reset), so the apply must look for rows to delete. A first download has none, and
  // the look costs one index probe per downloaded row. Unknown rows held from an earlier run
  // count as such.
  std::atomic<bool> removalsMayBePending_{true};

  // Write checkpoint: after local changes were uploaded, checkpoints wait until they include them.
  bool needWriteCheckpoint_ = false;
  std::optional<qint64> writeTarget_;
  bool fetchingWriteCheckpoint_ = false;
  qint64 lastCrudSeq_ = -1;
  SyncCredentials creds_;

  qint64 progressTotal_ = 0;
  qint64 progressDone_ = 0;
  // The progress is shown at most every `kProgressEveryMs` while lines pour in, and always
  // before the stream waits: each change repaints the indicators.
  bool progressShown_ = true;
  QElapsedTimer progressShownAt_;
  int checkpointsApplied_ = 0;
  int checksumFailures_ = 0;
  int streamsOpened_ = 0;
};

}  // namespace zanvo
