#include "platform/db/SqliteSettings.h"

#include <QByteArray>
#include <sqlite3.h>

namespace zanvo::sqlitesettings {

namespace {

void pragma(sqlite3* db, const QByteArray& sql) {
  // A setting that does not take leaves SQLite's default: slower, never wrong.
  sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

// Before main, so no connection of any thread (or a bare handle of a tool or benchmark) can
// initialise SQLite first.
[[maybe_unused]] const bool configuredAtLoad = configureProcess();

}  // namespace

bool configureProcess() {
  // A function-local static: thread-safe, and the call made before main is the one that counts.
  static const bool off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  return off;
}

void apply(sqlite3* db, Role role) {
  pragma(db, "PRAGMA secure_delete=OFF");
  if (role == Role::reader || role == Role::syncWriter) {
    pragma(db, "PRAGMA mmap_size=" + QByteArray::number(qint64(kReaderMmapBytes)));
    pragma(db,
           "PRAGMA cache_size=-" + QByteArray::number(role == Role::reader ? kReaderCacheKib : kSyncWriterCacheKib));
  }
  // The apply may sort a large download's arrivals into a TEMP table once (tens of megabytes;
  // keys that are not all text): within SQLite's 2 MB it spilled to a temporary file and was
  // read back part by part.
  if (role == Role::syncWriter) pragma(db, "PRAGMA temp.cache_size=-" + QByteArray::number(kSyncWriterCacheKib));
}

}  // namespace zanvo::sqlitesettings
