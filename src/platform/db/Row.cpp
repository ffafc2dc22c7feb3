#include "platform/db/Row.h"

namespace zanvo {

ColumnIndex::ColumnIndex(QStringList n) : names(std::move(n)) {
  for (int i = 0; i < names.size(); ++i) positions.insert(names[i], i);
}

namespace {
const QVariant& nullVariant() {
  static const QVariant v;
  return v;
}
}  // namespace

const QVariant& Row::value(const QString& column) const {
  if (!columns_) return nullVariant();
  int i = columns_->indexOf(column);
  return i < 0 ? nullVariant() : values_[size_t(i)];
}

QString Row::text(const QString& column, const QString& fallback) const {
  const QVariant& v = value(column);
  return v.isNull() ? fallback : v.toString();
}

std::optional<QString> Row::textOrNull(const QString& column) const {
  const QVariant& v = value(column);
  if (v.isNull()) return std::nullopt;
  return v.toString();
}

qint64 Row::integer(const QString& column, qint64 fallback) const {
  auto v = integerOrNull(column);
  return v ? *v : fallback;
}

std::optional<qint64> Row::integerOrNull(const QString& column) const {
  const QVariant& v = value(column);
  if (v.isNull()) return std::nullopt;
  if (v.typeId() == QMetaType::Double) return qint64(v.toDouble());
  bool ok = false;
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
  const QVariant& v = value(column);
  if (v.isNull()) return std::nullopt;
  bool ok = false;
  double d = v.toDouble(&ok);
  if (!ok) return std::nullopt;
  return d;
}

bool Row::boolean(const QString& column, bool fallback) const {
  const QVariant& v = value(column);
  if (v.isNull()) return fallback;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().toLower();
    if (s == "true") return true;
    if (s == "false") return false;
  }
  return v.toLongLong() != 0;
}

QVariantMap Row::toMap() const {
  QVariantMap m;
  if (!columns_) return m;
  for (int i = 0; i < columns_->names.size(); ++i) m.insert(columns_->names[i], values_[size_t(i)]);
  return m;
}

bool Row::operator==(const Row& other) const {
  if (columns() != other.columns()) return false;
  return values_ == other.values_;
}

}  // namespace zanvo
