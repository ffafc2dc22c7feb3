#pragma once
// Writes a table's changed rows from their latest downloaded data on the connection itself: the
// changed rows' operations are read, each row's latest picked and the rows put in the order of
// their operations in code (SQLite's grouping and sort copied every row's data twice), each
// row's data is read in code (platform/sync/RowDataReader) and the row written by one prepared INSERT
// with its values bound as they are. A row the reader does not fully understand is written
// through json_extract, as the apply's statement writes it: its exact values, or its exact error.
#include "platform/db/Row.h"
#include "platform/db/Schema.h"

struct sqlite3;

namespace zanvo::changedrows {

// Whether `table`'s rows may be written so: json_extract finds each column by its name in a
// path, and only a plain name (letters, digits, underscores) means there what it means in data.
bool fits(const Table& table);

struct Selects {
  // The changed rows' operations (row id, data, op id), in any order.
  QString operations;
  // The same rows' latest data (row id, data), each row once, in the order to write them: read
  // instead where an operation holds a value of a type the log does not hold.
  QString latest;
};

// Writes into `table` the changed rows `selects` give with `args`. A failure throws
// SqliteError; the caller's transaction is then to be rolled back.
void write(sqlite3* db, const Table& table, const Selects& selects, const SqlArgs& args);

}  // namespace zanvo::changedrows
