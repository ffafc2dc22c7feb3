#pragma once
// One result row: values by column position or name. Rows of one result share their
// column index, so a row costs one small vector of values.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace zanvo {

using SqlArgs = QVariantList;

struct ColumnIndex {
  QStringList names;
  QHash<QString, int> positions;
  explicit ColumnIndex(QStringList n);
  int indexOf(const QString& name) const { return positions.value(name, -1); }
};

class Row {
public:
  Row() = default;
  Row(std::shared_ptr<const ColumnIndex> columns, std::vector<QVariant> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}

  int size() const { return int(values_.size()); }
  bool has(const QString& column) const { return columns_ && columns_->indexOf(column) >= 0; }
  QStringList columns() const { return columns_ ? columns_->names : QStringList(); }

  // A missing column reads as NULL; code that must have the column uses `has` first.
  const QVariant& value(const QString& column) const;
  const QVariant& at(int i) const { return values_.at(size_t(i)); }
  bool isNull(const QString& column) const { return value(column).isNull(); }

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
  std::shared_ptr<const ColumnIndex> columns_;
  std::vector<QVariant> values_;
};

using Rows = std::vector<Row>;

}  // namespace zanvo
