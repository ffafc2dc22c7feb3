#pragma once
// The two small steps every connection of the store takes with a statement: binding a value
// and copying a column of the current row out; and a statement of one call's own, for work
// that steps it many times on a connection it is handed (SqlExecutor::connection).
#include "platform/db/Row.h"

#include <QVariant>
#include <sqlite3.h>

namespace zanvo::sqlstep {

// Binds `v` as parameter `i` (1-based); returns SQLite's result code.
int bindValue(sqlite3_stmt* st, int i, const QVariant& v);
// Adds column `i` of the current row of `st` to `out` (inline: it runs once per cell read).
inline void addColumn(RowsBuilder& out, sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: out.addInteger(sqlite3_column_int64(st, i)); break;
    case SQLITE_FLOAT: out.addReal(sqlite3_column_double(st, i)); break;
    case SQLITE_TEXT:
      out.addText(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
      break;
    case SQLITE_BLOB:
      out.addBlob(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
      break;
    default: out.addNull();
  }
}

// A statement prepared for one call, finalized (and so reset) however the call ends. A failure
// throws SqliteError, noted as the store notes its own.
class Prepared {
public:
  Prepared(sqlite3* db, QString sql);
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  ~Prepared() { sqlite3_finalize(st_); }
  sqlite3_stmt* get() const { return st_; }
  // Binds `args` as parameters 1, 2, ...
  void bind(const SqlArgs& args);
  // The next row: true while there is one, false at the end.
  bool step();
  // Runs it once (its values bound) and readies it for the next values.
  void run();
  [[noreturn]] void fail(int rc) const;

private:
  sqlite3* db_;
  QString sql_;
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace zanvo::sqlstep
