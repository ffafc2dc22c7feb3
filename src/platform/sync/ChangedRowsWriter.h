#pragma once
// Writes a table's changed rows from their latest downloaded data on the connection itself: the
// rows (row id, data) are read in the order the apply's statement would write them, each row's
// data is read in code (platform/sync/RowDataReader) and the row written by one prepared INSERT
// with its values bound as they are. A row the reader does not fully understand is written
// through json_extract, as the apply's statement writes it: its exact values, or its exact error.
#include "platform/db/Row.h"
#include "platform/db/Schema.h"

struct sqlite3;

namespace zanvo::changedrows {

// Whether `table`'s rows may be written so: json_extract finds each column by its name in a
// path, and only a plain name (letters, digits, underscores) means there what it means in data.
bool fits(const Table& table);

// Writes into `table` the rows (row id, data) that `select` gives with `args`, in its order. A
// failure throws SqliteError; the caller's transaction is then to be rolled back.
void write(sqlite3* db, const Table& table, const QString& select, const SqlArgs& args);

}  // namespace zanvo::changedrows
