#pragma once
// The bare side of a store-against-bare benchmark: the same statement on a plain sqlite3
// handle, with none of the store's caching, conversion or queueing, so the difference between
// the two is the store's own cost.
#include "platform/db/Row.h"

#include <QString>

#include <cstdint>

struct sqlite3;

namespace zanvo::bench {

// Prepares `sql`, binds `args` by their type (null, whole number, real, else text), steps
// every row reading every column's value, and finalizes. Returns the rows read; a statement
// that fails stops the benchmark program with SQLite's message.
std::int64_t bareRun(sqlite3* db, const QString& sql, const SqlArgs& args);

}  // namespace zanvo::bench
