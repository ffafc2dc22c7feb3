#pragma once
// Writing a generated shop on a bare sqlite3 handle: one prepared statement bound and run once
// a row, far faster than going through the store for millions of rows. Generators have no
// way to recover, so any failure stops the benchmark program with SQLite's message.
#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace zanvo::bench {

class Stmt {
public:
  Stmt(sqlite3* db, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& text(int i, const QByteArray& v);
  Stmt& text(int i, const QString& v) { return text(i, v.toUtf8()); }
  Stmt& text(int i, const char* v) { return text(i, QByteArray(v)); }
  Stmt& integer(int i, qint64 v);
  Stmt& real(int i, double v);
  Stmt& null(int i);
  // Steps once, then resets and clears the bindings for the next row.
  void run();

private:
  sqlite3_stmt* s_ = nullptr;
};

// Runs `sql` (one or more statements without results).
void exec(sqlite3* db, const char* sql);

}  // namespace zanvo::bench
