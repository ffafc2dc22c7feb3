#pragma once
// One result row: values by column position or name.
//
// A result is stored compactly, once for all its rows: the column names, one small cell per
// value (its kind and a number, or where its text lies) and one buffer with the UTF-8 of all
// texts. A Row is a handle on one row of it, so reading 50,000 rows costs a few large
// allocations instead of one per value; a text becomes a QString only when it is read. A Row
// keeps its whole result alive: keep the values you need, not the rows of a large result.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zanvo {

using SqlArgs = QVariantList;

struct ColumnIndex {
  QStringList names;
  QHash<QString, int> positions;
  quint64 serial;  // unique per index for the run (keys the look-up memory of Row::indexOf)
  explicit ColumnIndex(QStringList n);
  int indexOf(const QString& name) const { return positions.value(name, -1); }
};

// What a cell holds: SQLite's kinds, and `variant` for rows built from QVariants.
enum class CellKind : quint8 { null, integer, real, text, blob, variant };

// The values of one result (built by the store, shared by its rows).
class ResultData {
public:
  struct Cell {
    union {
      qint64 integer;
      double real;
      quint64 offset;  // text/blob: where the bytes start in `bytes`; variant: index in `variants`
    };
    quint32 size = 0;  // text/blob: byte count
    CellKind kind = CellKind::null;
  };
  std::shared_ptr<const ColumnIndex> columns;
  int columnCount = 0;
  std::vector<Cell> cells;  // row-major
  std::string bytes;
  std::vector<QVariant> variants;
};

class Row;
using Rows = std::vector<Row>;

// Collects the values of a result row by row, then hands out its rows.
class RowsBuilder {
public:
  explicit RowsBuilder(std::shared_ptr<const ColumnIndex> columns);
  void addNull() { cell().kind = CellKind::null; }
  void addInteger(qint64 v) {
    auto& c = cell();
    c.kind = CellKind::integer;
    c.integer = v;
  }
  void addReal(double v) {
    auto& c = cell();
    c.kind = CellKind::real;
    c.real = v;
  }
  void addText(const char* utf8, qsizetype size) { addBytes(utf8, size, CellKind::text); }
  void addBlob(const char* data, qsizetype size) { addBytes(data, size, CellKind::blob); }
  void addVariant(const QVariant& v);  // a QVariant of SQLite's kinds is stored as that kind
  // Call after each row's values.
  void endRow() { ++rows_; }
  int columnCount() const { return data_->columnCount; }
  qsizetype byteCount() const { return qsizetype(data_->bytes.size()); }
  // Room for `rows` rows of values and `bytes` bytes of text.
  void reserve(qsizetype rows, qsizetype bytes);
  Rows finish();

private:
  ResultData::Cell& cell() { return data_->cells.emplace_back(); }
  void addBytes(const char* bytes, qsizetype size, CellKind kind) {
    auto& c = cell();
    c.kind = kind;
    c.offset = quint64(data_->bytes.size());
    c.size = quint32(size);
    data_->bytes.append(bytes, size_t(size));
  }
  std::shared_ptr<ResultData> data_;
  int rows_ = 0;
};

class Row {
public:
  Row() = default;
  // A lone row of values (tests, rows made by hand).
  Row(std::shared_ptr<const ColumnIndex> columns, const std::vector<QVariant>& values);
  Row(std::shared_ptr<const ResultData> data, int row) : data_(std::move(data)), row_(row) {}

  int size() const { return data_ ? data_->columnCount : 0; }
  bool has(const QString& column) const { return indexOf(column) >= 0; }
  QStringList columns() const { return data_ && data_->columns ? data_->columns->names : QStringList(); }
  // The position of `column`, or -1.
  int indexOf(const QString& column) const;

  // A missing column reads as NULL; code that must have the column uses `has` first.
  QVariant value(const QString& column) const;
  QVariant at(int i) const;
  bool isNull(const QString& column) const { return kindAt(indexOf(column)) == CellKind::null; }

  // Typed reads by position (-1 reads as NULL), without going through a QVariant.
  CellKind kindAt(int i) const;
  qint64 integerAt(int i) const;  // an integer cell
  double realAt(int i) const;     // a real or integer cell
  QString textAt(int i) const;    // a text cell as text; any other cell as QVariant::toString

  QString text(const QString& column, const QString& fallback = {}) const;
  std::optional<QString> textOrNull(const QString& column) const;
  qint64 integer(const QString& column, qint64 fallback = 0) const;
  std::optional<qint64> integerOrNull(const QString& column) const;
  double real(const QString& column, double fallback = 0) const;
  std::optional<double> realOrNull(const QString& column) const;
  // 0/1 integers (also "true"/"false" texts) as booleans.
  bool boolean(const QString& column, bool fallback = false) const;

  QVariantMap toMap() const;
  bool operator==(const Row& other) const;

private:
  const ResultData::Cell* cellAt(int i) const;
  std::shared_ptr<const ResultData> data_;
  int row_ = 0;
};

}  // namespace zanvo
