/*
 * Runs SQL for a worker thread on one SQLite handle, turning SQLite failures into SqliteError. A
 * subclass must open the file first; execute and getAll then take a statement from the shared
 * cache with fresh values bound, step it to its end and reset it before returning or throwing.
 * That reset is what lets the next call with the same SQL text reuse the statement.
 */
#include "platform/db/WorkerConnection.h"

#include "platform/db/SqliteSettings.h"
#include "platform/db/Statement.h"

#include <sqlite3.h>

namespace zanvo {

WorkerConnection::~WorkerConnection() {
  // Statements go before the handle: sqlite3_close_v2 keeps a connection alive while any of its
  // statements is unfinalized.
  for (auto& [sql, st] : statements_) sqlite3_finalize(st);
  if (db_) sqlite3_close_v2(db_);
}

// Only the message shortens the SQL, to 300 characters; the exception carries it whole. Without a
// handle, the text and code come from `rc` alone.
void WorkerConnection::fail(int rc, const QString& sql) const {
  QString text = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
  if (!sql.isEmpty()) text += QStringLiteral(" (in: ") + sql.simplified().left(300) + QLatin1Char(')');
  throw SqliteError(text, db_ ? sqlite3_extended_errcode(db_) : rc, sql);
}

bool WorkerConnection::openFile(const QString& path, int flags, const QString& what) {
  if (db_) return false;
  sqlitesettings::configureProcess();
  const QByteArray file = path.toUtf8();
  const int rc = sqlite3_open_v2(file.constData(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  // A failed open can still leave a handle, which holds the error text. So the text is copied
  // first, then the handle is closed and nulled, and a later call can try again.
  if (rc != SQLITE_OK) {
    const QString text = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqliteError(QStringLiteral("Cannot open %1: %2").arg(what, text), rc, QString());
  }
  sqlite3_extended_result_codes(db_, 1);
  return true;
}

void WorkerConnection::run(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    throw SqliteError(text, sqlite3_extended_errcode(db_), QString::fromUtf8(sql));
  }
}

ExecResult WorkerConnection::execute(const QString& sql, const SqlArgs& args) {
  sqlite3_stmt* st = prepared(sql, args);
  int rc;
  // Rows a statement returns are stepped past and dropped, since its work is complete only at
  // SQLITE_DONE.
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) fail(rc, sql);
  return {sqlite3_changes64(db_), sqlite3_last_insert_rowid(db_)};
}

Rows WorkerConnection::getAll(const QString& sql, const SqlArgs& args) {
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
  // Resetting ends the statement's hold on its read snapshot, and comes before the throw so a
  // failed statement isn't left half-run in the cache. The error text survives the reset.
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) fail(rc, sql);
  return out.finish();
}

sqlite3_stmt* WorkerConnection::prepared(const QString& sql, const SqlArgs& args) {
  sqlite3_stmt* st = nullptr;
  if (auto it = statements_.find(sql); it != statements_.end()) {
    st = it->second;
  } else {
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) fail(rc, sql);
    // Blank or comment-only SQL prepares with SQLITE_OK but yields no statement; it is refused
    // before it can enter the cache.
    if (!st) throw SqliteError(QStringLiteral("Empty statement"), SQLITE_MISUSE, sql);
    statements_.emplace(sql, st);
  }
  // A reset keeps old bindings, so they are cleared here. The count must then match exactly, as
  // SQLite would silently read an unbound parameter as NULL.
  sqlite3_clear_bindings(st);
  const int params = sqlite3_bind_parameter_count(st);
  if (params != args.size())
    throw SqliteError(QStringLiteral("Statement expects %1 values but got %2").arg(params).arg(args.size()), SQLITE_RANGE, sql);
  for (int i = 0; i < args.size(); ++i)
    if (const int rc = sqlstep::bindValue(st, i + 1, args[i]); rc != SQLITE_OK) fail(rc, sql);
  return st;
}

}  // namespace zanvo
