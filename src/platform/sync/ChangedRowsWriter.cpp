#include "platform/sync/ChangedRowsWriter.h"

#include "platform/db/LocalStore.h"
#include "platform/db/Statement.h"
#include "platform/errors/Errors.h"
#include "platform/sync/RowDataReader.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

namespace {

// A value of a row id or of data as read, by type and bytes (TEXT and BLOB only).
struct Bytes {
  int type = SQLITE_NULL;
  const char* at = nullptr;
  int size = 0;
};

void bindBytes(sqlite3_stmt* st, int i, const Bytes& v) {
  if (v.type == SQLITE_BLOB)
    sqlite3_bind_blob(st, i, v.at, v.size, SQLITE_STATIC);
  else
    sqlite3_bind_text(st, i, v.at, v.size, SQLITE_STATIC);
}

// Writes rows into one table, each from its row id and data.
class RowWriter {
public:
  RowWriter(sqlite3* db, const Table& table) : db_(db), reader_(columnNames(table)) {
    QStringList cols{QStringLiteral("\"id\"")}, params{QStringLiteral("?")}, extracts{QStringLiteral("?1")};
    for (const auto& c : table.columns) {
      cols << QLatin1Char('"') + c.name + QLatin1Char('"');
      params << QStringLiteral("?");
      extracts << QStringLiteral("json_extract(?2, '$.\"") + c.name + QStringLiteral("\"')");
    }
    into_ = QStringLiteral("INSERT OR REPLACE INTO \"") + table.name + QStringLiteral("\" (") +
            cols.join(QStringLiteral(", ")) + QStringLiteral(") ");
    extractSql_ = into_ + QStringLiteral("SELECT ") + extracts.join(QStringLiteral(", "));
    insert_ = std::make_unique<Statement>(db, into_ + QStringLiteral("VALUES (") + params.join(QStringLiteral(", ")) +
                                                  QLatin1Char(')'));
    bound_.resize(table.columns.size());
  }

  // `values`, when given, are the row id and data as read, bound as they are.
  void write(const Bytes& id, const Bytes& data, sqlite3_value* const* values = nullptr) {
    const auto bindId = [&](sqlite3_stmt* st) {
      if (values)
        sqlite3_bind_value(st, 1, values[0]);
      else
        bindBytes(st, 1, id);
    };
    if (data.type != SQLITE_TEXT || !reader_.read(data.at, data.size)) {
      if (!extract_) extract_ = std::make_unique<Statement>(db_, extractSql_);
      bindId(extract_->get());
      if (values)
        sqlite3_bind_value(extract_->get(), 2, values[1]);
      else
        bindBytes(extract_->get(), 2, data);
      extract_->run();
      return;
    }
    sqlite3_stmt* const in = insert_->get();
    bindId(in);
    for (int i = 0; i < int(bound_.size()); ++i) {
      const RowDataReader::Value& v = reader_.value(i);
      Bound& b = bound_[std::size_t(i)];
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
          if (!toNumber_) toNumber_ = std::make_unique<Statement>(db_, QStringLiteral("SELECT json_extract(?1, '$')"));
          sqlite3_stmt* const convert = toNumber_->get();
          sqlite3_bind_text(convert, 1, v.text, v.size, SQLITE_STATIC);
          if (const int step = sqlite3_step(convert); step != SQLITE_ROW) {
            sqlite3_reset(convert);
            toNumber_->fail(step);
          }
          sqlite3_bind_value(in, i + 2, sqlite3_column_value(convert, 0));
          sqlite3_reset(convert);
          b.kind = Bound::other;
          break;
        }
      }
    }
    insert_->run();
  }

private:
  static std::vector<std::string> columnNames(const Table& table) {
    std::vector<std::string> names;
    names.reserve(table.columns.size());
    for (const auto& c : table.columns) names.push_back(c.name.toStdString());
    return names;
  }

  sqlite3* db_;
  RowDataReader reader_;
  QString into_, extractSql_;
  std::unique_ptr<Statement> insert_;
  // Made when first needed: a row the reader leaves to json_extract, a number it converts.
  std::unique_ptr<Statement> extract_, toNumber_;
  // A value stays bound from row to row (a reset keeps it): a NULL or an integer the row before
  // had in the same column is not bound again. Binding cost as much as reading the data.
  struct Bound {
    enum { other, null, integer } kind = other;
    std::int64_t value = 0;
  };
  std::vector<Bound> bound_;
};

Bytes columnBytes(sqlite3_stmt* st, int i) {
  Bytes v;
  v.type = sqlite3_column_type(st, i);
  if (v.type == SQLITE_BLOB) {
    v.at = static_cast<const char*>(sqlite3_column_blob(st, i));
  } else if (v.type == SQLITE_TEXT) {
    v.at = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  } else {
    return v;
  }
  v.size = sqlite3_column_bytes(st, i);
  return v;
}

// One operation of a changed row, its row id and data kept in a shared buffer.
struct Operation {
  std::int64_t op;
  int idType, dataType;
  std::size_t idAt, dataAt;
  int idSize, dataSize;
};

// Reads the operations `select` gives (row id, data, op id), the row's latest kept. False,
// with nothing kept, for a value of another type than the log holds (an op id that is no
// integer, a row id or data that is no text or bytes): the grouping in SQL handles those.
bool readLatest(sqlite3* db, const QString& select, const SqlArgs& args, std::string& bytes,
                std::vector<Operation>& latest) {
  Statement rows(db, select);
  rows.bind(args);
  std::vector<Operation> ops;
  while (rows.step()) {
    sqlite3_stmt* const st = rows.get();
    const Bytes id = columnBytes(st, 0), data = columnBytes(st, 1);
    if (sqlite3_column_type(st, 2) != SQLITE_INTEGER || (id.type != SQLITE_TEXT && id.type != SQLITE_BLOB) ||
        (data.type != SQLITE_TEXT && data.type != SQLITE_BLOB && data.type != SQLITE_NULL))
      return false;
    Operation o{sqlite3_column_int64(st, 2), id.type, data.type, bytes.size(), 0, id.size, data.size};
    bytes.append(id.at, std::size_t(id.size));
    o.dataAt = bytes.size();
    if (data.type != SQLITE_NULL) bytes.append(data.at, std::size_t(data.size));
    ops.push_back(o);
  }
  const auto idOf = [&bytes](const Operation& o) {
    return std::pair(o.idType, std::string_view(bytes).substr(o.idAt, std::size_t(o.idSize)));
  };
  // Each row's operations together, in the order read; of those the first with the highest op
  // id, as max() picks it. A row whose latest operation removed it is not written.
  std::stable_sort(ops.begin(), ops.end(), [&](const Operation& a, const Operation& b) { return idOf(a) < idOf(b); });
  for (std::size_t i = 0; i < ops.size();) {
    std::size_t best = i, j = i + 1;
    for (; j < ops.size() && idOf(ops[j]) == idOf(ops[i]); ++j)
      if (ops[j].op > ops[best].op) best = j;
    if (ops[best].dataType != SQLITE_NULL) latest.push_back(ops[best]);
    i = j;
  }
  // Written in the order of their operations.
  std::stable_sort(latest.begin(), latest.end(), [](const Operation& a, const Operation& b) { return a.op < b.op; });
  return true;
}

}  // namespace

void write(sqlite3* db, const Table& table, const Selects& selects, const SqlArgs& args) {
  RowWriter writer(db, table);
  std::string bytes;
  std::vector<Operation> latest;
  if (readLatest(db, selects.operations, args, bytes, latest)) {
    for (const Operation& o : latest)
      writer.write({o.idType, bytes.data() + o.idAt, o.idSize}, {o.dataType, bytes.data() + o.dataAt, o.dataSize});
    return;
  }
  Statement rows(db, selects.latest);
  rows.bind(args);
  while (rows.step()) {
    sqlite3_stmt* const st = rows.get();
    sqlite3_value* const values[] = {sqlite3_column_value(st, 0), sqlite3_column_value(st, 1)};
    writer.write(columnBytes(st, 0), columnBytes(st, 1), values);
  }
}

}  // namespace zanvo::changedrows
