/*
 * Reads the mark over a read-only handle that is closed before `generate` runs, leaving the
 * generator free to delete and rewrite the file.
 */
#include "support/GeneratedFile.h"

#include <QFile>
#include <sqlite3.h>

#include <cstdio>

namespace zanvo::bench {

namespace {

// Whatever stops the mark from being read, such as a missing table, no row or a file that won't
// open, leaves `ok` false and the file counts as stale.
bool upToDate(const QString& path, const char* mark, qint64 expected) {
  if (qEnvironmentVariableIntValue("ZANVO_BENCH_REGENERATE") == 1 || !QFile::exists(path)) return false;
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, mark, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      ok = sqlite3_column_int64(s, 0) == expected;
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return ok;
}

}  // namespace

void ensureGenerated(const QString& path, const char* mark, qint64 expected,
                     const std::function<void(const QString&)>& generate) {
  if (upToDate(path, mark, expected)) return;
  std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
  generate(path);
}

}  // namespace zanvo::bench
