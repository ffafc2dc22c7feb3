/*
 * Answers look-ups in a schema by walking its vectors in order, comparing names case-sensitively.
 */
#include "platform/db/Schema.h"

namespace zanvo {

QStringList Table::columnNames() const {
  QStringList names;
  names.reserve(int(columns.size()));
  for (const auto& c : columns) names << c.name;
  return names;
}

bool Table::hasColumn(const QString& column) const {
  if (column == QLatin1String("id")) return true;
  for (const auto& c : columns)
    if (c.name == column) return true;
  return false;
}

// The pointer aims into `tables`, so changing that vector can leave it dangling; null when no name
// matches.
const Table* Schema::table(const QString& name) const {
  for (const auto& t : tables)
    if (t.name == name) return &t;
  return nullptr;
}

QString columnTypeSql(ColumnType type) {
  switch (type) {
    case ColumnType::Text: return QStringLiteral("TEXT");
    case ColumnType::Integer: return QStringLiteral("INTEGER");
    case ColumnType::Real: return QStringLiteral("REAL");
  }
  // Reached only by a value outside the enumerators.
  return QStringLiteral("TEXT");
}

}  // namespace zanvo
