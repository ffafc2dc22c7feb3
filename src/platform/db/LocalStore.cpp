#include "platform/db/LocalStore.h"

#include "platform/db/ReadWorker.h"
#include "platform/db/SqliteSettings.h"
#include "platform/db/Statement.h"
#include "platform/db/WalCheckpointer.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>
#include <QUuid>
#include <sqlite3.h>

#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace zanvo {

namespace {

constexpr int kStatementCacheLimit = 256;

QString quoteIdent(const QString& name) { return '"' + QString(name).replace('"', "\"\"") + '"'; }
QString quoteLiteral(const QString& s) { return '\'' + QString(s).replace('\'', "''") + '\''; }

[[noreturn]] void throwSqlite(sqlite3* db, int rc, const QString& sql, const QString& what = {}) {
  const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
  QString text = (what.isEmpty() ? QString() : what + ": ") + msg;
  if (!sql.isEmpty()) text += " (in: " + sql.simplified().left(300) + ")";
  const int code = db ? sqlite3_extended_errcode(db) : rc;
  LocalStore::noteFailure(db, code, text);
  throw SqliteError(text, code, sql);
}

// The store of each open connection, so a failure found deep inside a statement reaches it.
std::mutex& storesMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<sqlite3*, LocalStore*>& storesByHandle() {
  static std::unordered_map<sqlite3*, LocalStore*> stores;
  return stores;
}

void bindValue(sqlite3* db, sqlite3_stmt* st, int i, const QVariant& v, const QString& sql) {
  const int rc = sqlstep::bindValue(st, i, v);
  if (rc != SQLITE_OK) throwSqlite(db, rc, sql, "binding value " + QString::number(i));
}

}  // namespace

std::optional<StoreFileFailure> storeFileFailureOf(int resultCode) {
  switch (resultCode & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return StoreFileFailure::damaged;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: return StoreFileFailure::readOnly;
    default: return std::nullopt;
  }
}

void LocalStore::noteFailure(sqlite3* db, int resultCode, const QString& message) {
  const auto kind = storeFileFailureOf(resultCode);
  if (!kind || !db) return;
  LocalStore* store = nullptr;
  {
    std::lock_guard lock(storesMutex());
    auto it = storesByHandle().find(db);
    if (it != storesByHandle().end()) store = it->second;
  }
  if (!store || store->fileFailure_) return;
  store->fileFailure_ = kind;
  // Queued: the failing statement is still unwinding, maybe inside a provider's build.
  QMetaObject::invokeMethod(
      store, [store, k = *kind, message] { emit store->fileFailed(k, message); }, Qt::QueuedConnection);
}

struct LocalStore::WatchEntry {
  QString sql;
  SqlArgs args;
  QSet<QString> tables;
  RowsCallback onData;
  ErrorCallback onError;
  quint64 tableBits = 0;  // `tables` as bits of Impl::tableBits, when all have one
  bool wide = false;      // some table has no bit: matched by name
};

struct CachedStatement {
  sqlite3_stmt* stmt = nullptr;
  std::shared_ptr<const ColumnIndex> columns;
  qsizetype lastRows = 0;   // the size of the last result, to size the next one
  qsizetype lastBytes = 0;
};

struct LocalStore::Impl {
  std::unordered_map<QString, CachedStatement> statements;
  std::map<quint64, WatchEntry> watches;
  quint64 nextWatchId = 1;
  QSet<QString> pendingChanged;    // changed in the open transaction
  // The names already in pendingChanged as SQLite hands them over, so the hook called for
  // every written row (and every queue entry) makes no string of its own after a table's first.
  std::vector<QByteArray> pendingNames;
  QSet<QString> committedChanged;  // committed, not yet told to watchers
  // Watched table names as bit positions, so matching a commit against every watch is an AND
  // each instead of hashing names per watch; names past the 64th are matched by name.
  QHash<QString, int> tableBits;
  bool notifyPosted = false;
  int txDepth = 0;
  bool txWrite = false;
  qint64 txCounter = 0;
  qint64 currentTxId = 0;
  bool recording = true;
  bool uploadRunning = false;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // Set while collecting the tables a statement reads.
  QSet<QString>* readTables = nullptr;
  // Made when the log first reaches its mark; gone before the connection closes.
  std::unique_ptr<WalCheckpointer> checkpointer;
  // The integrity check of a large file, on its own connection; interrupted and joined before
  // the file is closed or released.
  std::thread integrityThread;
  std::atomic<sqlite3*> integrityDb{nullptr};

  ~Impl() {
    *alive = false;
    for (auto& [sql, c] : statements) sqlite3_finalize(c.stmt);
  }
};

// Runs statements for a transaction (and for the store itself).
class LocalStore::Executor : public SqlExecutor {
public:
  explicit Executor(LocalStore& s) : s_(s) {}
  ExecResult execute(const QString& sql, const SqlArgs& args) override { return s_.execute(sql, args); }
  Rows getAll(const QString& sql, const SqlArgs& args) override { return s_.getAll(sql, args); }
private:
  LocalStore& s_;
};

std::optional<Row> SqlExecutor::getOptional(const QString& sql, const SqlArgs& args) {
  Rows rows = getAll(sql, args);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

Row SqlExecutor::get(const QString& sql, const SqlArgs& args) {
  auto row = getOptional(sql, args);
  if (!row) throw SqliteError("Query returned no row (in: " + sql.simplified().left(300) + ")", SQLITE_NOTFOUND, sql);
  return std::move(*row);
}

Watch::~Watch() {
  if (store_) store_->removeWatch(id_);
}

// ---------------------------------------------------------------- opening

std::unique_ptr<LocalStore> LocalStore::open(const QString& path, const Schema& schema, OpenOptions options) {
  sqlitesettings::configureProcess();
  sqlite3* db = nullptr;
  const QByteArray p = path.toUtf8();
  const int flags = (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(db);
    throw SqliteError("Could not open the local database at " + path + ": " + msg, rc);
  }
  // SQLite opens a file it may not write read-only and fails only at the first write, deep
  // in a sale or a sync; refuse it here with the reason.
  if (sqlite3_db_readonly(db, "main") == 1) {
    sqlite3_close(db);
    throw SqliteError("The local database at " + path + " is read-only: the program cannot save to it", SQLITE_READONLY);
  }
  std::unique_ptr<LocalStore> store(new LocalStore(path, schema, db));
  if (options.checkIntegrity && !options.readOnly) {
    // A small file is checked before anything is written to it: damage fails the open.
    const qint64 bytes = QFileInfo(path).size() + QFileInfo(path + "-wal").size();
    if (QFileInfo(path).size() == 0) {
      // A file just made holds nothing to check.
    } else if (bytes <= options.inlineCheckBytes) {
      const QString result = quickCheck(path);
      if (result != QLatin1String("ok")) {
        store.reset();
        throw SqliteError("The local database at " + path + " is damaged (integrity check: " + result + ")", SQLITE_CORRUPT);
      }
    } else {
      store->integrityConfirmed_ = false;
    }
  }
  store->initialise();
  if (!store->integrityConfirmed_) store->startIntegrityCheck();
  return store;
}

QString LocalStore::quickCheck(const QString& path, std::atomic<sqlite3*>* interrupt) {
  sqlite3* db = nullptr;
  const QByteArray p = path.toUtf8();
  if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
    sqlite3_close(db);
    return msg;
  }
  if (interrupt) interrupt->store(db);
  QString result;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  else result = QString::fromUtf8(sqlite3_errmsg(db));
  sqlite3_finalize(st);
  if (interrupt) interrupt->store(nullptr);
  sqlite3_close(db);
  return result;
}

void LocalStore::startIntegrityCheck() {
  // The store outlives the thread (it joins it before closing), so posting to it is safe; the
  // queued call is dropped when the store is gone before it runs.
  impl_->integrityThread = std::thread([this, path = path_, handle = &impl_->integrityDb] {
    const QString result = quickCheck(path, handle);
    QMetaObject::invokeMethod(
        this, [this, result] { onIntegrityChecked(result); }, Qt::QueuedConnection);
  });
}

void LocalStore::stopIntegrityCheck() {
  if (!impl_ || !impl_->integrityThread.joinable()) return;
  if (sqlite3* db = impl_->integrityDb.load()) sqlite3_interrupt(db);
  impl_->integrityThread.join();
}

void LocalStore::onIntegrityChecked(const QString& result) {
  if (fileReleased_ || integrityConfirmed_) return;
  if (impl_->integrityThread.joinable()) impl_->integrityThread.join();
  if (result == QLatin1String("ok")) {
    integrityConfirmed_ = true;
    scheduleUpload();
    return;
  }
  noteFailure(db_, SQLITE_CORRUPT, "The local database at " + path_ + " is damaged (integrity check: " + result + ")");
}

LocalStore::LocalStore(QString path, const Schema& schema, sqlite3* db)
    : path_(std::move(path)), schema_(schema), db_(db), impl_(std::make_unique<Impl>()) {
  status_.hasSynced = false;
  std::lock_guard lock(storesMutex());
  storesByHandle()[db_] = this;
}

LocalStore::~LocalStore() {
  stopIntegrityCheck();
  if (downloader_) downloader_->stop();
  impl_.reset();
  {
    std::lock_guard lock(storesMutex());
    storesByHandle().erase(db_);
  }
  sqlite3_close_v2(db_);
}

void LocalStore::releaseFile() {
  stopIntegrityCheck();
  if (downloader_) downloader_->stop();
  // The read worker's connection holds the file open too.
  qDeleteAll(findChildren<ReadWorker*>(QString(), Qt::FindDirectChildrenOnly));
  impl_->checkpointer.reset();  // its connection too
  fileReleased_ = true;
  connector_.reset();
  for (auto& [sql, c] : impl_->statements) sqlite3_finalize(c.stmt);
  impl_->statements.clear();
  impl_->txDepth = 0;
  impl_->txWrite = false;
  sqlite3* memory = nullptr;
  if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(memory);
    throw SqliteError("Could not release the local database file", SQLITE_CANTOPEN);
  }
  // Closing must not checkpoint: the -wal may hold what the main file lacks, and both are
  // set aside as they are.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  {
    std::lock_guard lock(storesMutex());
    storesByHandle().erase(db_);
    storesByHandle()[memory] = this;
  }
  sqlite3_close_v2(db_);
  db_ = memory;
}

void LocalStore::settleCheckpoints() {
  if (impl_->checkpointer) impl_->checkpointer->settle();
}

bool LocalStore::checkpointTruncate() {
  // A background checkpoint holding the log would make this one give up at once.
  settleCheckpoints();
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc == SQLITE_BUSY) return false;
  if (rc != SQLITE_OK) throwSqlite(db_, rc, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  return true;
}

namespace {
void execBare(sqlite3* db, const QString& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(err);
    const QString text = msg + " (in: " + sql.simplified().left(300) + ")";
    LocalStore::noteFailure(db, sqlite3_extended_errcode(db), text);
    throw SqliteError(text, sqlite3_extended_errcode(db), sql);
  }
}

void funcTxId(sqlite3_context* ctx, int, sqlite3_value**) {
  auto* impl = static_cast<qint64*>(sqlite3_user_data(ctx));
  sqlite3_result_int64(ctx, *impl);
}

void funcRecording(sqlite3_context* ctx, int, sqlite3_value**) {
  auto* on = static_cast<bool*>(sqlite3_user_data(ctx));
  sqlite3_result_int(ctx, *on ? 1 : 0);
}

QString createIndexSql(const QString& table, const Index& ix) {
  QStringList cs;
  for (const auto& c : ix.columns) cs << quoteIdent(c);
  return "CREATE INDEX IF NOT EXISTS " + quoteIdent(ix.name) + " ON " + quoteIdent(table) + " (" + cs.join(", ") + ")";
}

QString triggerSql(const Table& t) {
  const QString tbl = quoteIdent(t.name);
  const QString type = quoteLiteral(t.name);
  QStringList putPairs, patchParts, changed;
  for (const auto& c : t.columns) {
    const QString col = quoteIdent(c.name);
    putPairs << quoteLiteral(c.name) + ", NEW." + col;
    patchParts << "SELECT " + quoteLiteral(c.name) + " AS k, NEW." + col + " AS v WHERE OLD." + col + " IS NOT NEW." + col;
    changed << "OLD." + col + " IS NOT NEW." + col;
  }
  const QString base = "ps_" + t.name;
  QString sql;
  sql += "CREATE TEMP TRIGGER IF NOT EXISTS " + quoteIdent(base + "_insert") + " AFTER INSERT ON main." + tbl +
         " WHEN zanvo_recording() BEGIN INSERT INTO ps_crud(tx_id, data) VALUES (zanvo_tx_id(), json_object('op', 'PUT', 'type', " +
         type + ", 'id', NEW.id, 'data', json_object(" + putPairs.join(", ") + "))); END;\n";
  sql += "CREATE TEMP TRIGGER IF NOT EXISTS " + quoteIdent(base + "_update") + " AFTER UPDATE ON main." + tbl +
         " WHEN zanvo_recording() AND (" + (changed.isEmpty() ? QStringLiteral("0") : changed.join(" OR ")) +
         ") BEGIN INSERT INTO ps_crud(tx_id, data) SELECT zanvo_tx_id(), json_object('op', 'PATCH', 'type', " + type +
         ", 'id', NEW.id, 'data', json((SELECT json_group_object(k, v) FROM (" + patchParts.join(" UNION ALL ") + ")))); END;\n";
  sql += "CREATE TEMP TRIGGER IF NOT EXISTS " + quoteIdent(base + "_delete") + " AFTER DELETE ON main." + tbl +
         " WHEN zanvo_recording() BEGIN INSERT INTO ps_crud(tx_id, data) VALUES (zanvo_tx_id(), json_object('op', 'DELETE', 'type', " +
         type + ", 'id', OLD.id)); END;\n";
  return sql;
}
}  // namespace

void LocalStore::initialise() {
  sqlite3_busy_timeout(db_, 5000);
  sqlite3_extended_result_codes(db_, 1);
  // A garbage file fails here with "file is not a database".
  execBare(db_, "PRAGMA journal_mode=WAL");
  execBare(db_, "PRAGMA synchronous=NORMAL");
  sqlitesettings::apply(db_, sqlitesettings::Role::writer);

  sqlite3_create_function_v2(db_, "zanvo_tx_id", 0, SQLITE_UTF8, &impl_->currentTxId, funcTxId, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db_, "zanvo_recording", 0, SQLITE_UTF8, &impl_->recording, funcRecording, nullptr, nullptr, nullptr);

  sqlite3_update_hook(
      db_,
      [](void* self, int, const char*, const char* table, sqlite3_int64) {
        Impl& impl = *static_cast<LocalStore*>(self)->impl_;
        for (const QByteArray& seen : impl.pendingNames)
          if (std::strcmp(seen.constData(), table) == 0) return;
        impl.pendingNames.emplace_back(table);
        impl.pendingChanged.insert(QString::fromUtf8(table));
      },
      this);
  sqlite3_commit_hook(
      db_,
      [](void* self) -> int {
        auto* s = static_cast<LocalStore*>(self);
        s->impl_->pendingNames.clear();
        if (s->impl_->pendingChanged.isEmpty()) return 0;
        s->impl_->committedChanged.unite(s->impl_->pendingChanged);
        s->impl_->pendingChanged.clear();
        if (!s->impl_->notifyPosted) {
          s->impl_->notifyPosted = true;
          QMetaObject::invokeMethod(s, [s] { s->notifyWatchers(); }, Qt::QueuedConnection);
        }
        return 0;
      },
      this);
  // Replaces SQLite's automatic checkpoint, which would run here inside the commit that takes
  // the log past its mark (and inside every later one while a long read holds the log).
  sqlite3_wal_hook(
      db_,
      [](void* self, sqlite3*, const char*, int pages) -> int {
        if (pages < WalCheckpointer::kDefaultPages) return SQLITE_OK;
        auto* s = static_cast<LocalStore*>(self);
        if (!s->impl_->checkpointer) s->impl_->checkpointer = std::make_unique<WalCheckpointer>(s->path_);
        s->impl_->checkpointer->logGrew(pages);
        return SQLITE_OK;
      },
      this);
  sqlite3_rollback_hook(
      db_,
      [](void* self) {
        static_cast<LocalStore*>(self)->impl_->pendingChanged.clear();
        static_cast<LocalStore*>(self)->impl_->pendingNames.clear();
      },
      this);

  // Existing tables keep their rows; columns the schema added since are appended.
  QString ddl = "BEGIN IMMEDIATE;\n";
  for (const auto& t : schema_.tables) {
    QStringList cols{"id TEXT PRIMARY KEY NOT NULL"};
    for (const auto& c : t.columns) cols << quoteIdent(c.name) + ' ' + columnTypeSql(c.type);
    ddl += "CREATE TABLE IF NOT EXISTS " + quoteIdent(t.name) + " (" + cols.join(", ") + ");\n";
  }
  ddl += "CREATE TABLE IF NOT EXISTS ps_crud (id INTEGER PRIMARY KEY AUTOINCREMENT, tx_id INTEGER, data TEXT);\n";
  ddl += "CREATE TABLE IF NOT EXISTS ps_kv (key TEXT PRIMARY KEY NOT NULL, value TEXT);\n";
  execBare(db_, ddl);
  try {
    for (const auto& t : schema_.tables) {
      QSet<QString> have;
      for (const Row& r : getAll("SELECT name FROM pragma_table_info(?)", {t.name})) have.insert(r.text("name"));
      for (const auto& c : t.columns)
        if (!have.contains(c.name))
          execBare(db_, "ALTER TABLE " + quoteIdent(t.name) + " ADD COLUMN " + quoteIdent(c.name) + ' ' + columnTypeSql(c.type));
      for (const auto& ix : t.indexes) execBare(db_, createIndexSql(t.name, ix));
    }
    for (const auto& [table, ix] : schema_.localIndexes) execBare(db_, createIndexSql(table, ix));
    for (const QString& sql : schema_.localStatements) execBare(db_, sql);
    execBare(db_, "COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  QString triggers;
  for (const auto& t : schema_.tables)
    if (!t.localOnly) triggers += triggerSql(t);
  execBare(db_, triggers);

  impl_->txCounter = getAll("SELECT coalesce(max(tx_id), 0) AS n FROM ps_crud").front().integer("n");
  impl_->pendingChanged.clear();
  impl_->pendingNames.clear();
  impl_->committedChanged.clear();
  loadSyncMemory();
}

void LocalStore::loadSyncMemory() {
  SyncStatus s;
  auto last = getOptional("SELECT value FROM ps_kv WHERE key = 'last_synced_at'");
  if (last && !last->isNull("value")) s.lastSyncedAt = QDateTime::fromString(last->text("value"), Qt::ISODateWithMs).toUTC();
  auto has = getOptional("SELECT value FROM ps_kv WHERE key = 'has_synced'");
  s.hasSynced = has && has->text("value") == "1";
  status_ = s;
}

QString LocalStore::clientId() {
  auto row = getOptional("SELECT value FROM ps_kv WHERE key = 'client_id'");
  if (row && !row->text("value").isEmpty()) return row->text("value");
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  execute("INSERT OR REPLACE INTO ps_kv(key, value) VALUES ('client_id', ?)", {id});
  return id;
}

// ---------------------------------------------------------------- statements

namespace {
// Hands a cached statement back ready for its next use.
struct StatementLease {
  sqlite3_stmt* stmt;
  ~StatementLease() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

void bindAll(sqlite3* db, sqlite3_stmt* st, const SqlArgs& args, const QString& sql) {
  const int params = sqlite3_bind_parameter_count(st);
  if (params != args.size())
    throw SqliteError(QString("Statement expects %1 values but got %2 (in: %3)").arg(params).arg(args.size()).arg(sql.simplified().left(300)),
                      SQLITE_RANGE, sql);
  for (int i = 0; i < args.size(); ++i) bindValue(db, st, i + 1, args[i], sql);
}
}  // namespace

static std::shared_ptr<const ColumnIndex> columnsOf(sqlite3_stmt* st) {
  QStringList names;
  const int n = sqlite3_column_count(st);
  for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(st, i));
  return std::make_shared<const ColumnIndex>(names);
}

CachedStatement* LocalStore::statementFor(const QString& sql, bool* isScript) {
  auto it = impl_->statements.find(sql);
  if (it != impl_->statements.end()) return &it->second;
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
  if (rc != SQLITE_OK) throwSqlite(db_, rc, sql);
  if (!st) return nullptr;
  if (isScript && tail && QByteArray(tail).trimmed().size() > 0) {
    sqlite3_finalize(st);
    *isScript = true;
    return nullptr;
  }
  if (impl_->statements.size() >= size_t(kStatementCacheLimit)) {
    for (auto& [k, c] : impl_->statements) sqlite3_finalize(c.stmt);
    impl_->statements.clear();
  }
  return &impl_->statements.emplace(sql, CachedStatement{st, columnsOf(st)}).first->second;
}

ExecResult LocalStore::execute(const QString& sql, const SqlArgs& args) {
  // An auto-commit statement is its own upload transaction.
  const bool topLevel = impl_->txDepth == 0;
  if (topLevel) impl_->currentTxId = ++impl_->txCounter;

  bool script = false;
  CachedStatement* cs = statementFor(sql, &script);
  if (script) {
    // Statements with several parts (DDL scripts) run bare, not cached.
    execBare(db_, sql);
    return {sqlite3_changes64(db_), sqlite3_last_insert_rowid(db_)};
  }
  if (!cs) return {};  // blank statement
  sqlite3_stmt* st = cs->stmt;
  StatementLease lease{st};
  bindAll(db_, st, args, sql);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) throwSqlite(db_, rc, sql);
  return {sqlite3_changes64(db_), sqlite3_last_insert_rowid(db_)};
}

Rows LocalStore::getAll(const QString& sql, const SqlArgs& args) {
  CachedStatement* cs = statementFor(sql, nullptr);
  if (!cs) return {};
  sqlite3_stmt* st = cs->stmt;
  StatementLease lease{st};
  bindAll(db_, st, args, sql);
  // One result buffer, sized as the statement's last result was.
  RowsBuilder out(cs->columns);
  out.reserve(cs->lastRows, cs->lastBytes);
  const int n = sqlite3_column_count(st);
  qsizetype rows = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    for (int i = 0; i < n; ++i) sqlstep::addColumn(out, st, i);
    out.endRow();
    ++rows;
  }
  if (rc != SQLITE_DONE) throwSqlite(db_, rc, sql);
  cs->lastRows = rows;
  cs->lastBytes = out.byteCount();
  return out.finish();
}

// ---------------------------------------------------------------- transactions

TransactionScope::TransactionScope(LocalStore& store, bool write) : store_(store), write_(write) {
  if (write) store_.beginWrite();
  else store_.beginRead();
}

TransactionScope::~TransactionScope() {
  if (done_) return;
  try {
    if (write_) store_.rollbackWrite();
    else store_.endRead();
  } catch (...) {
  }
}

void TransactionScope::commit() {
  if (done_) return;
  done_ = true;
  if (write_) store_.commitWrite();
  else store_.endRead();
}

SqlExecutor& TransactionScope::executor() { return store_; }

void LocalStore::beginWrite() {
  if (impl_->txDepth > 0) {
    if (!impl_->txWrite) throw InvalidStateError("A write transaction cannot start inside a read transaction");
    execBare(db_, "SAVEPOINT zanvo_nested_" + QString::number(impl_->txDepth));
    ++impl_->txDepth;
    return;
  }
  execBare(db_, "BEGIN IMMEDIATE");
  impl_->txDepth = 1;
  impl_->txWrite = true;
  impl_->currentTxId = ++impl_->txCounter;
}

void LocalStore::commitWrite() {
  if (impl_->txDepth > 1) {
    --impl_->txDepth;
    execBare(db_, "RELEASE zanvo_nested_" + QString::number(impl_->txDepth));
    return;
  }
  try {
    execBare(db_, "COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    impl_->txDepth = 0;
    impl_->txWrite = false;
    throw;
  }
  impl_->txDepth = 0;
  impl_->txWrite = false;
}

void LocalStore::rollbackWrite() {
  if (impl_->txDepth > 1) {
    --impl_->txDepth;
    const QString name = "zanvo_nested_" + QString::number(impl_->txDepth);
    execBare(db_, "ROLLBACK TO " + name + "; RELEASE " + name);
    return;
  }
  impl_->txDepth = 0;
  impl_->txWrite = false;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  impl_->pendingChanged.clear();
  impl_->pendingNames.clear();
}

void LocalStore::beginRead() {
  if (impl_->txDepth > 0) {
    ++impl_->txDepth;  // a read inside any transaction sees that transaction
    return;
  }
  execBare(db_, "BEGIN");
  impl_->txDepth = 1;
  impl_->txWrite = false;
}

void LocalStore::endRead() {
  if (impl_->txDepth > 1) {
    --impl_->txDepth;
    return;
  }
  impl_->txDepth = 0;
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------- watches

QSet<QString> LocalStore::tablesRead(const QString& sql) {
  QSet<QString> tables;
  impl_->readTables = &tables;
  sqlite3_set_authorizer(
      db_,
      [](void* self, int action, const char* a, const char*, const char*, const char*) -> int {
        auto* s = static_cast<LocalStore*>(self);
        if (action == SQLITE_READ && a && s->impl_->readTables) {
          const QString t = QString::fromUtf8(a);
          if (!t.startsWith("sqlite_") && !t.startsWith("pragma_")) s->impl_->readTables->insert(t);
        }
        return SQLITE_OK;
      },
      this);
  sqlite3_stmt* st = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &st, nullptr);
  sqlite3_set_authorizer(db_, nullptr, nullptr);
  impl_->readTables = nullptr;
  sqlite3_finalize(st);
  if (rc != SQLITE_OK) throwSqlite(db_, rc, sql);
  return tables;
}

std::unique_ptr<Watch> LocalStore::watch(const QString& sql, const SqlArgs& args, RowsCallback onData,
                                         ErrorCallback onError, const QStringList& extraTables) {
  std::unique_ptr<Watch> handle(new Watch());
  handle->store_ = this;
  handle->id_ = impl_->nextWatchId++;
  WatchEntry entry{sql, args, {}, std::move(onData), std::move(onError)};
  try {
    if (!sql.isEmpty()) entry.tables = tablesRead(sql);
  } catch (const SqliteError& e) {
    if (entry.onError) entry.onError(e);
    else qWarning().noquote() << "watch failed:" << e.message();
    return handle;  // an invalid statement never re-runs
  }
  for (const auto& t : extraTables) entry.tables.insert(t);
  for (const QString& t : std::as_const(entry.tables)) {
    auto bit = impl_->tableBits.constFind(t);
    if (bit == impl_->tableBits.cend()) bit = impl_->tableBits.insert(t, int(impl_->tableBits.size()));
    if (*bit < 64) entry.tableBits |= quint64(1) << *bit;
    else entry.wide = true;
  }
  handle->tables_ = entry.tables;
  const quint64 id = handle->id_;
  impl_->watches.emplace(id, std::move(entry));
  rerunWatch(id);
  return handle;
}

void LocalStore::removeWatch(quint64 id) {
  if (impl_) impl_->watches.erase(id);
}

void LocalStore::rerunWatch(quint64 id) {
  auto it = impl_->watches.find(id);
  if (it == impl_->watches.end()) return;
  if (it->second.sql.isEmpty()) {
    // Tables only: nothing to read, the callback is told of the commit.
    static const Rows none;
    auto onData = it->second.onData;  // it may remove this very watch
    if (onData) onData(none);
    return;
  }
  // Copy what the callback needs: it may remove this very watch.
  const QString sql = it->second.sql;
  const SqlArgs args = it->second.args;
  auto onData = it->second.onData;
  auto onError = it->second.onError;
  Rows rows;
  try {
    rows = getAll(sql, args);
  } catch (const SqliteError& e) {
    if (onError) onError(e);
    else qWarning().noquote() << "watch failed:" << e.message();
    return;
  }
  if (onData) onData(rows);
}

std::size_t LocalStore::watchCount() const { return impl_ ? impl_->watches.size() : 0; }

void LocalStore::notifyWatchers() {
  impl_->notifyPosted = false;
  const QSet<QString> changed = std::move(impl_->committedChanged);
  impl_->committedChanged.clear();
  if (changed.isEmpty()) return;
  quint64 changedBits = 0;
  bool changedWide = false;
  for (const QString& t : changed) {
    const auto bit = impl_->tableBits.constFind(t);
    if (bit == impl_->tableBits.cend()) continue;  // no watch reads it
    if (*bit < 64) changedBits |= quint64(1) << *bit;
    else changedWide = true;
  }
  std::vector<quint64> due;
  for (const auto& [id, w] : impl_->watches) {
    const bool hit = (w.tableBits & changedBits) != 0 || ((w.wide || changedWide) && w.tables.intersects(changed));
    if (hit) due.push_back(id);
  }
  auto alive = impl_->alive;
  {
    // The re-runs that go to the read worker reach it together (see SubmitBatch).
    ReadWorker::SubmitBatch batch;
    for (quint64 id : due) {
      if (!*alive) return;
      rerunWatch(id);
    }
  }
  if (*alive && changed.contains("ps_crud")) scheduleUpload();
}

// ---------------------------------------------------------------- upload queue

std::optional<CrudBatch> LocalStore::getCrudBatch(int limit) {
  const Rows rows = getAll("SELECT id, tx_id, data FROM ps_crud ORDER BY id LIMIT ?", {limit + 1});
  if (rows.empty()) return std::nullopt;
  CrudBatch batch;
  batch.haveMore = int(rows.size()) > limit;
  for (int i = 0; i < int(rows.size()) && i < limit; ++i) {
    const Row& r = rows[size_t(i)];
    const QJsonObject o = QJsonDocument::fromJson(r.text("data").toUtf8()).object();
    CrudEntry e;
    e.clientId = r.integer("id");
    e.txId = r.integer("tx_id");
    e.op = o.value("op").toString();
    e.table = o.value("type").toString();
    e.id = o.value("id").toString();
    if (o.value("data").isObject()) e.data = o.value("data").toObject();
    batch.crud.push_back(std::move(e));
  }
  return batch;
}

void LocalStore::completeCrudBatch(const CrudBatch& batch) {
  if (batch.crud.empty()) return;
  execute("DELETE FROM ps_crud WHERE id <= ?", {batch.lastClientId()});
}

qint64 LocalStore::pendingUploadCount() { return getAll("SELECT count(*) AS n FROM ps_crud").front().integer("n"); }

// ---------------------------------------------------------------- sync

void LocalStore::setStatus(const SyncStatus& status) {
  if (status == status_) return;
  status_ = status;
  emit statusChanged(status_);
}

void LocalStore::markSynced(const QDateTime& whenUtc) {
  const QDateTime utc = whenUtc.toUTC();
  execute("INSERT OR REPLACE INTO ps_kv(key, value) VALUES ('last_synced_at', ?), ('has_synced', '1')",
          {utc.toString(Qt::ISODateWithMs)});
  SyncStatus s = status_;
  s.lastSyncedAt = utc;
  s.hasSynced = true;
  s.downloading = false;
  s.downloadProgress.reset();
  s.downloadError.reset();
  setStatus(s);
}

void LocalStore::applyDownloaded(const std::function<void(SqlExecutor&)>& fn) {
  const bool before = impl_->recording;
  impl_->recording = false;
  try {
    writeTransaction([&](SqlExecutor& tx) { fn(tx); });
  } catch (...) {
    impl_->recording = before;
    throw;
  }
  impl_->recording = before;
}

void LocalStore::noteCommittedElsewhere(const QSet<QString>& tables) {
  if (tables.isEmpty()) return;
  impl_->committedChanged.unite(tables);
  if (impl_->notifyPosted) return;
  impl_->notifyPosted = true;
  QMetaObject::invokeMethod(this, [this] { notifyWatchers(); }, Qt::QueuedConnection);
}

QCoro::Task<void> LocalStore::connect(std::shared_ptr<SyncConnector> connector) {
  if (downloader_) downloader_->stop();
  connector_ = std::move(connector);
  if (!connector_) co_return;
  if (downloader_) {
    downloader_->start(*this, *connector_);
  } else {
    // Without a download transport the store still uploads; it counts as connected once the
    // connector hands out credentials.
    SyncStatus s = status_;
    s.connecting = true;
    setStatus(s);
    auto alive = impl_->alive;
    auto connector = connector_;
    std::optional<SyncCredentials> creds;
    try {
      creds = co_await connector->fetchCredentials();
    } catch (const AppError& e) {
      qWarning().noquote() << "PowerSync: fetchCredentials failed:" << e.toString();
    }
    if (!*alive || connector_ != connector) co_return;
    s = status_;
    s.connecting = false;
    s.connected = creds.has_value();
    setStatus(s);
  }
  // A loop pausing after failures (no session, no network) tries again at once.
  uploadBackoff_.reset();
  ++uploadWakes_;
  scheduleUpload();
}

QCoro::Task<void> LocalStore::disconnect() {
  if (downloader_) downloader_->stop();
  connector_.reset();
  SyncStatus s = status_;
  s.connected = false;
  s.connecting = false;
  s.downloading = false;
  s.uploading = false;
  s.downloadProgress.reset();
  setStatus(s);
  co_return;
}

QCoro::Task<void> LocalStore::disconnectAndClear() {
  co_await disconnect();
  const bool before = impl_->recording;
  impl_->recording = false;
  try {
    writeTransaction([&](SqlExecutor& tx) {
      // The file's own triggers belong to the device-only statements (`localStatements`): they
      // would write for every row deleted here (seconds on a large shop), so they go for the
      // clear and are made again after it.
      for (const Row& r : tx.getAll("SELECT name FROM sqlite_master WHERE type = 'trigger'"))
        tx.execute("DROP TRIGGER " + quoteIdent(r.text("name")));
      for (const auto& t : schema_.tables) {
        tx.execute("DELETE FROM " + quoteIdent(t.name));
        // A table without triggers is emptied by truncation, which skips the update hook:
        // count it as changed so its live queries run again.
        impl_->pendingChanged.insert(t.name);
      }
      // Every table of the sync client's own (upload queue, buckets, memory) but the client id.
      for (const Row& r : tx.getAll("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'ps\\_%' ESCAPE '\\'")) {
        const QString name = r.text("name");
        if (name == "ps_kv") tx.execute("DELETE FROM ps_kv WHERE key <> 'client_id'");
        else tx.execute("DELETE FROM " + quoteIdent(name));
        impl_->pendingChanged.insert(name);
      }
      for (const QString& sql : schema_.localStatements) tx.execute(sql);
    });
  } catch (...) {
    impl_->recording = before;
    throw;
  }
  impl_->recording = before;
  SyncStatus initial;
  initial.hasSynced = false;
  status_ = SyncStatus();  // force an emission even when equal fields would hide it
  setStatus(initial);
  co_return;
}

void LocalStore::scheduleUpload() {
  // Nothing leaves a file not yet checked, or found damaged or unwritable.
  if (!connector_ || impl_->uploadRunning || !integrityConfirmed_ || fileFailure_) return;
  uploadLoop();
}

QCoro::Task<void> LocalStore::uploadLoop() {
  impl_->uploadRunning = true;
  auto alive = impl_->alive;
  qint64 lastFirst = -1;
  while (*alive && connector_ && !fileFailure_) {
    auto batch = getCrudBatch(1);
    if (!batch) break;
    auto connector = connector_;
    SyncStatus s = status_;
    s.uploading = true;
    setStatus(s);
    bool failed = false;
    ++uploadAttempts_;
    try {
      co_await connector->uploadData(*this);
    } catch (const AppError& e) {
      failed = true;
      if (*alive) {
        SyncStatus f = status_;
        f.uploading = false;
        // Keep a copy of the error's kind and text for the indicators.
        struct Kept : AppError {
          Kept(const AppError& e) : AppError(e.message()), kind_(e.kindName()), code_(e.code()) {}
          QString kindName() const override { return kind_; }
          QString code() const override { return code_; }
          QString kind_, code_;
        };
        f.uploadError = std::make_shared<Kept>(e);
        setStatus(f);
      }
    } catch (const std::exception& e) {
      failed = true;
      qWarning().noquote() << "PowerSync: upload failed:" << e.what();
    }
    if (!*alive) co_return;
    if (!failed) {
      SyncStatus ok = status_;
      ok.uploadError.reset();
      setStatus(ok);
      auto next = getCrudBatch(1);
      const qint64 first = next ? next->crud.front().clientId : -1;
      // A connector that returns without completing its batch would spin; wait instead.
      failed = next && first == lastFirst;
      lastFirst = first;
      if (!failed) uploadBackoff_.reset();
    }
    if (failed) {
      // Failures in a row (no network, a refused token, no session) wait longer each time.
      const int delay = uploadBackoff_.nextDelayMs();
      if (uploadSleep_) {
        co_await uploadSleep_(delay);
      } else {
        // In slices, so a new connection ends the pause without this frame outliving the store.
        const qint64 wakes = uploadWakes_;
        QElapsedTimer waited;
        waited.start();
        // Disconnected: nothing to wait for, and the loop ends below.
        while (*alive && connector_ && uploadWakes_ == wakes && waited.elapsed() < delay)
          co_await QCoro::sleepFor(std::chrono::milliseconds(std::clamp<qint64>(delay - waited.elapsed(), 1, 200)));
      }
      if (!*alive) co_return;
    }
  }
  if (!*alive) co_return;
  impl_->uploadRunning = false;
  SyncStatus s = status_;
  s.uploading = false;
  setStatus(s);
  if (downloader_ && connector_ && pendingUploadCount() == 0) downloader_->uploadQueueDrained();
}

}  // namespace zanvo
