/*
 * Runs one statement from prepare to finalize on a handle the caller owns, passing the values it
 * reads to the benchmark library so the compiler can't drop the reads.
 */
#include "support/BareRun.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace zanvo::bench {

std::int64_t bareRun(sqlite3* db, const QString& sql, const SqlArgs& args) {
  sqlite3_stmt* s = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "bare prepare failed: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  for (int i = 0; i < args.size(); ++i) {
    const QVariant& v = args[i];
    if (v.isNull()) sqlite3_bind_null(s, i + 1);
    else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) sqlite3_bind_int64(s, i + 1, v.toLongLong());
    else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(s, i + 1, v.toDouble());
    else {
      const QByteArray t = v.toString().toUtf8();
      // `t` is gone at the end of this block, before the first step, so SQLITE_TRANSIENT has
      // SQLite take its own copy.
      sqlite3_bind_text(s, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
  }
  std::int64_t rows = 0;
  const int cols = sqlite3_column_count(s);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    for (int c = 0; c < cols; ++c) {
      switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(s, c)); break;
        case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(s, c)); break;
        case SQLITE_TEXT: benchmark::DoNotOptimize(sqlite3_column_text(s, c)); break;
        default: break;
      }
    }
    ++rows;
  }
  // The loop ends on the first code that isn't a row; only SQLITE_DONE means the statement
  // finished, so an error midway can't pass for a short result.
  if (rc != SQLITE_DONE) {
    std::fprintf(stderr, "bare step failed: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  sqlite3_finalize(s);
  return rows;
}

}  // namespace zanvo::bench
