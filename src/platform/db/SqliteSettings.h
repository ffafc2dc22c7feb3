#pragma once
// SQLite's own settings: the process-wide ones, made once before the first connection, and
// those of each connection to the store's file.
#include <cstdint>

struct sqlite3;

namespace zanvo::sqlitesettings {

// The read worker's connection: the file mapped into memory (a page read is a memory access,
// not a system call and a copy into SQLite's cache) and a larger page cache for what mapping
// does not cover (the temporary b-trees of GROUP BY and ORDER BY, pages past the mapped size).
inline constexpr std::int64_t kReaderMmapBytes = std::int64_t(1) << 30;
inline constexpr int kReaderCacheKib = 64 * 1024;

// The download's writer: a large download inserts into b-trees keyed by random ids (its log,
// the tables' keys), so each insert lands on a page of its own. With SQLite's own 2 MB cache
// those pages were read back from the log or the file for nearly every insert; the writer keeps
// the pages of a large shop's download in its cache and reads the rest through the mapping.
inline constexpr int kSyncWriterCacheKib = 128 * 1024;

enum class Role {
  writer,      // the store's own connection (the UI thread's reads and every write)
  reader,      // the read worker's
  syncWriter,  // the download's writer
};

// Memory statistics off, before SQLite initialises: with them on every allocation and free of
// every connection takes one process-wide mutex to count bytes nobody reads here. Made once
// per process (also before main in every program that links the store); later calls return
// the first call's outcome. True when the statistics are off.
bool configureProcess();

// The settings of one connection, right after it was opened. secure_delete is off on all:
// the system library is built with it on, and the upload queue and the sync's log delete
// many rows whose pages would each be overwritten with zeros for no reader's benefit (the
// whole file is the shop's own, on the shop's own machine).
void apply(sqlite3* db, Role role);

}  // namespace zanvo::sqlitesettings
