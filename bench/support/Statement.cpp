/*
 * Prepares, binds and steps SQLite statements on a bare handle, and prints SQLite's message and
 * aborts when a prepare, a step or an exec fails. The bind calls return the statement itself, so a
 * row is written as one chain ended by run().
 */
#include "support/Statement.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace zanvo::bench {

Stmt::Stmt(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "prepare failed: %s\n%s\n", sqlite3_errmsg(db), sql);
    std::abort();
  }
}

Stmt::~Stmt() { sqlite3_finalize(s_); }

Stmt& Stmt::text(int i, const QByteArray& v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary QByteArray of the header's
  // overloads may be gone before run().
  sqlite3_bind_text(s_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::integer(int i, qint64 v) {
  sqlite3_bind_int64(s_, i, v);
  return *this;
}

Stmt& Stmt::real(int i, double v) {
  sqlite3_bind_double(s_, i, v);
  return *this;
}

Stmt& Stmt::null(int i) {
  sqlite3_bind_null(s_, i);
  return *this;
}

void Stmt::run() {
  if (sqlite3_step(s_) != SQLITE_DONE) {
    std::fprintf(stderr, "step failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(s_)));
    std::abort();
  }
  sqlite3_reset(s_);
  // A parameter not bound for the next row is then NULL, not this row's value.
  sqlite3_clear_bindings(s_);
}

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n%s\n", err, sql);
    std::abort();
  }
}

}  // namespace zanvo::bench
