/*
 * Packs the values of a result into one shared block and reads them back from it. A builder
 * appends cells in column order and, when finished, gives its block up to the rows it returns,
 * which each hold a shared pointer and a row number. Reads by name first find the position, then
 * use the same bounds-checked cell access as reads by position, so a missing column or a bad
 * position reads as null.
 */
#include "platform/db/Row.h"

#include <QStringView>
#include <atomic>

namespace zanvo {

namespace {
// Starts at 1 because an unused slot of the memory in Row::indexOf holds serial 0 and must match
// no index.
std::atomic<quint64> nextColumnIndexSerial{1};
}

ColumnIndex::ColumnIndex(QStringList n) : names(std::move(n)), serial(nextColumnIndexSerial++) {
  // A repeated name keeps its last position: names a, b, a map a to 2.
  for (int i = 0; i < names.size(); ++i) positions.insert(names[i], i);
}

// ----- building -----

RowsBuilder::RowsBuilder(std::shared_ptr<const ColumnIndex> columns) : data_(std::make_shared<ResultData>()) {
  data_->columnCount = columns ? int(columns->names.size()) : 0;
  data_->columns = std::move(columns);
}

void RowsBuilder::reserve(qsizetype rows, qsizetype bytes) {
  data_->cells.reserve(size_t(rows) * size_t(data_->columnCount));
  data_->bytes.reserve(size_t(bytes));
}

void RowsBuilder::addVariant(const QVariant& v) {
  // Types are matched exactly: a QVariant of int or bool takes the default branch, not the integer
  // one.
  switch (v.typeId()) {
    case QMetaType::UnknownType: addNull(); return;
    case QMetaType::LongLong: addInteger(v.toLongLong()); return;
    case QMetaType::Double: addReal(v.toDouble()); return;
    case QMetaType::QString: {
      const QByteArray u = v.toString().toUtf8();
      addText(u.constData(), u.size());
      return;
    }
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      addBlob(b.constData(), b.size());
      return;
    }
    default: {
      // Anything else is kept as it is, so it reads back unchanged.
      auto& c = cell();
      c.kind = CellKind::variant;
      c.offset = quint64(data_->variants.size());
      data_->variants.push_back(v);
    }
  }
}

Rows RowsBuilder::finish() {
  // A result sized for a larger one gives back what it does not use, since rows may be kept.
  if (data_->cells.capacity() > 2 * data_->cells.size() + 256) data_->cells.shrink_to_fit();
  // With 10,000 bytes used the limit is 24,096: a capacity of 30,000 is trimmed, one of 24,000
  // stays.
  if (data_->bytes.capacity() > 2 * data_->bytes.size() + 4096) data_->bytes.shrink_to_fit();
  // The rows take over the block and the builder is left without one, so nothing may be added
  // afterwards.
  std::shared_ptr<const ResultData> shared = std::move(data_);
  Rows rows;
  rows.reserve(size_t(rows_));
  for (int r = 0; r < rows_; ++r) rows.emplace_back(shared, r);
  rows_ = 0;
  return rows;
}

// ----- reading -----

Row::Row(std::shared_ptr<const ColumnIndex> columns, const std::vector<QVariant>& values) {
  RowsBuilder b(std::move(columns));
  const int n = b.columnCount();
  for (int i = 0; i < n; ++i) {
    // Missing trailing values become null and surplus ones are ignored, so the row gets exactly
    // one cell per column.
    if (i < int(values.size())) b.addVariant(values[size_t(i)]);
    else b.addNull();
  }
  b.endRow();
  *this = std::move(b.finish().front());
}

int Row::indexOf(const QString& column) const {
  if (!data_ || !data_->columns) return -1;
  const ColumnIndex& ci = *data_->columns;
  // Reading a list asks each row for the same names in the same places (the same literal at
  // the same call site), so a small per-thread memory of (index, text address) -> position
  // saves the hash look-up. A remembered position counts only when its name equals `column`,
  // so a reused address never gives a wrong answer.
  struct Seen {
    quint64 serial = 0;
    const QChar* text = nullptr;
    int position = -1;
  };
  thread_local Seen seen[256];
  const auto addr = quint64(reinterpret_cast<quintptr>(column.constData()));
  // The top 8 bits of the product give a slot from 0 to 255; mixing in the serial helps one
  // literal used on several results to get separate slots.
  Seen& s = seen[((addr ^ ci.serial << 40) * 0x9E3779B97F4A7C15ull) >> 56];  // Fibonacci hashing
  // The serial must match before the name is read: a position remembered from a wider index could
  // lie outside this one's names. An absent column is remembered as -1 and looked up again each
  // time.
  if (s.serial == ci.serial && s.text == column.constData() && s.position >= 0 &&
      QStringView(ci.names[s.position]) == QStringView(column))
    return s.position;
  const int position = ci.indexOf(column);
  s = {ci.serial, column.constData(), position};
  return position;
}

const ResultData::Cell* Row::cellAt(int i) const {
  if (!data_ || i < 0 || i >= data_->columnCount) return nullptr;
  // In a 3-column result, column 1 of row 2 is cell 2 * 3 + 1 = 7.
  return &data_->cells[size_t(row_) * size_t(data_->columnCount) + size_t(i)];
}

CellKind Row::kindAt(int i) const {
  const auto* c = cellAt(i);
  return c ? c->kind : CellKind::null;
}

qint64 Row::integerAt(int i) const {
  const auto* c = cellAt(i);
  if (!c) return 0;
  if (c->kind == CellKind::integer) return c->integer;
  // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (c->kind == CellKind::real) return qint64(c->real);
  // A text that is no whole number gives 0, so "2.9" reads as 0 here but as 2 through
  // integerOrNull.
  return at(i).toLongLong();
}

double Row::realAt(int i) const {
  const auto* c = cellAt(i);
  if (!c) return 0;
  if (c->kind == CellKind::real) return c->real;
  if (c->kind == CellKind::integer) return double(c->integer);
  return at(i).toDouble();
}

QString Row::textAt(int i) const {
  const auto* c = cellAt(i);
  if (c && c->kind == CellKind::text) return QString::fromUtf8(data_->bytes.data() + c->offset, qsizetype(c->size));
  return at(i).toString();
}

QVariant Row::at(int i) const {
  const auto* c = cellAt(i);
  if (!c) return {};
  switch (c->kind) {
    case CellKind::null: return {};
    case CellKind::integer: return QVariant(c->integer);
    case CellKind::real: return QVariant(c->real);
    case CellKind::text: return QVariant(QString::fromUtf8(data_->bytes.data() + c->offset, qsizetype(c->size)));
    case CellKind::blob: return QVariant(QByteArray(data_->bytes.data() + c->offset, qsizetype(c->size)));
    case CellKind::variant: return data_->variants[size_t(c->offset)];
  }
  return {};
}

QVariant Row::value(const QString& column) const { return at(indexOf(column)); }

QString Row::text(const QString& column, const QString& fallback) const {
  // A missing column gives -1, which reads as null and so returns the fallback; an empty text is a
  // value and is returned as it is.
  const int i = indexOf(column);
  const CellKind k = kindAt(i);
  if (k == CellKind::null) return fallback;
  return textAt(i);
}

std::optional<QString> Row::textOrNull(const QString& column) const {
  const int i = indexOf(column);
  if (kindAt(i) == CellKind::null) return std::nullopt;
  return textAt(i);
}

qint64 Row::integer(const QString& column, qint64 fallback) const {
  auto v = integerOrNull(column);
  return v ? *v : fallback;
}

std::optional<qint64> Row::integerOrNull(const QString& column) const {
  const int i = indexOf(column);
  switch (kindAt(i)) {
    case CellKind::null: return std::nullopt;
    case CellKind::integer:
    case CellKind::real: return integerAt(i);
    default: break;
  }
  const QVariant v = at(i);
  if (v.typeId() == QMetaType::Double) return qint64(v.toDouble());
  bool ok = false;
  // The text "12.7" fails as a whole number, is read again as a double and truncated to 12; "abc"
  // fails both ways and gives no value.
  qint64 n = v.toLongLong(&ok);
  if (!ok) {
    double d = v.toDouble(&ok);
    if (!ok) return std::nullopt;
    n = qint64(d);
  }
  return n;
}

double Row::real(const QString& column, double fallback) const {
  auto v = realOrNull(column);
  return v ? *v : fallback;
}

std::optional<double> Row::realOrNull(const QString& column) const {
  const int i = indexOf(column);
  switch (kindAt(i)) {
    case CellKind::null: return std::nullopt;
    case CellKind::integer:
    case CellKind::real: return realAt(i);
    default: break;
  }
  bool ok = false;
  double d = at(i).toDouble(&ok);
  if (!ok) return std::nullopt;
  return d;
}

bool Row::boolean(const QString& column, bool fallback) const {
  const int i = indexOf(column);
  const CellKind k = kindAt(i);
  if (k == CellKind::null) return fallback;
  if (k == CellKind::integer) return integerAt(i) != 0;
  const QVariant v = at(i);
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().toLower();
    if (s == "true") return true;
    if (s == "false") return false;
  }
  // Other texts count by their number: "1" is true, while "yes" converts to 0 and so is false, not
  // the fallback.
  return v.toLongLong() != 0;
}

QVariantMap Row::toMap() const {
  QVariantMap m;
  if (!data_ || !data_->columns) return m;
  for (int i = 0; i < data_->columnCount; ++i) m.insert(data_->columns->names[i], at(i));
  return m;
}

bool Row::operator==(const Row& other) const {
  // Names must agree in order too, so that one position means the same column in both rows.
  if (columns() != other.columns()) return false;
  for (int i = 0; i < size(); ++i)
    if (at(i) != other.at(i)) return false;
  return true;
}

}  // namespace zanvo
