#include "platform/sync/ChangedRowsWriter.h"

#include "platform/db/LocalStore.h"
#include "platform/db/Statement.h"
#include "platform/errors/Errors.h"
#include "platform/sync/RowDataReader.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zanvo::changedrows {

namespace {

bool plainName(const QString& name) {
  if (name.isEmpty()) return false;
  for (const QChar c : name)
    if (!(c.isDigit() || c == QLatin1Char('_') || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
          (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
      return false;
  return true;
}

using Statement = sqlstep::Prepared;

}  // namespace

bool fits(const Table& table) {
  if (!plainName(table.name)) return false;
  for (const auto& c : table.columns)
    if (!plainName(c.name)) return false;
  return true;
}

void write(sqlite3* db, const Table& table, const QString& select, const SqlArgs& args) {
  const int n = int(table.columns.size());
  std::vector<std::string> names;
  names.reserve(std::size_t(n));
  QStringList cols{QStringLiteral("\"id\"")}, params{QStringLiteral("?")}, extracts{QStringLiteral("?1")};
  for (const auto& c : table.columns) {
    names.push_back(c.name.toStdString());
    cols << QLatin1Char('"') + c.name + QLatin1Char('"');
    params << QStringLiteral("?");
    extracts << QStringLiteral("json_extract(?2, '$.\"") + c.name + QStringLiteral("\"')");
  }
  const QString into = QStringLiteral("INSERT OR REPLACE INTO \"") + table.name + QStringLiteral("\" (") +
                       cols.join(QStringLiteral(", ")) + QStringLiteral(") ");
  Statement rows(db, select);
  rows.bind(args);
  Statement insert(db, into + QStringLiteral("VALUES (") + params.join(QStringLiteral(", ")) + QLatin1Char(')'));
  // Made when first needed: a row the reader leaves to json_extract, a number it converts.
  std::unique_ptr<Statement> extract, toNumber;
  RowDataReader reader(std::move(names));
  sqlite3_stmt* const in = insert.get();
  // A value stays bound from row to row (a reset keeps it): a NULL or an integer the row before
  // had in the same column is not bound again. Binding cost as much as reading the data.
  struct Bound {
    enum { other, null, integer } kind = other;
    std::int64_t value = 0;
  };
  std::vector<Bound> bound(static_cast<std::size_t>(n));
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    sqlite3_stmt* const row = rows.get();
    const bool text = sqlite3_column_type(row, 1) == SQLITE_TEXT;
    const char* data = text ? reinterpret_cast<const char*>(sqlite3_column_text(row, 1)) : nullptr;
    if (!data || !reader.read(data, sqlite3_column_bytes(row, 1))) {
      if (!extract)
        extract =
            std::make_unique<Statement>(db, into + QStringLiteral("SELECT ") + extracts.join(QStringLiteral(", ")));
      sqlite3_bind_value(extract->get(), 1, sqlite3_column_value(row, 0));
      sqlite3_bind_value(extract->get(), 2, sqlite3_column_value(row, 1));
      extract->run();
      continue;
    }
    sqlite3_bind_value(in, 1, sqlite3_column_value(row, 0));
    for (int i = 0; i < n; ++i) {
      const RowDataReader::Value& v = reader.value(i);
      Bound& b = bound[std::size_t(i)];
      switch (v.kind) {
        case RowDataReader::Value::Kind::null:
          if (b.kind != Bound::null) sqlite3_bind_null(in, i + 2);
          b.kind = Bound::null;
          break;
        case RowDataReader::Value::Kind::integer:
          if (b.kind != Bound::integer || b.value != v.integer) sqlite3_bind_int64(in, i + 2, v.integer);
          b.kind = Bound::integer;
          b.value = v.integer;
          break;
        case RowDataReader::Value::Kind::text:
          sqlite3_bind_text(in, i + 2, v.text, v.size, SQLITE_STATIC);
          b.kind = Bound::other;
          break;
        case RowDataReader::Value::Kind::number: {
          // The double json_extract makes of the number: SQLite builds differ in how (the C
          // library's strtod, or SQLite's own conversion, which differs in the last bit now and
          // then), so json_extract converts it, read as a JSON text of its own.
          if (!toNumber) toNumber = std::make_unique<Statement>(db, QStringLiteral("SELECT json_extract(?1, '$')"));
          sqlite3_stmt* const convert = toNumber->get();
          sqlite3_bind_text(convert, 1, v.text, v.size, SQLITE_STATIC);
          if (const int step = sqlite3_step(convert); step != SQLITE_ROW) {
            sqlite3_reset(convert);
            toNumber->fail(step);
          }
          sqlite3_bind_value(in, i + 2, sqlite3_column_value(convert, 0));
          sqlite3_reset(convert);
          b.kind = Bound::other;
          break;
        }
      }
    }
    insert.run();
  }
  if (rc != SQLITE_DONE) rows.fail(rc);
}

}  // namespace zanvo::changedrows
