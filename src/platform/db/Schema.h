#pragma once
// A local database schema: tables with typed columns and indexes. Every table also has
// `id TEXT PRIMARY KEY` (first). Local-only tables are never queued for upload nor synced.
#include <QString>
#include <QStringList>
#include <vector>

namespace zanvo {

enum class ColumnType { Text, Integer, Real };

struct Column {
  QString name;
  ColumnType type;
};

struct Index {
  QString name;
  QStringList columns;
};

struct Table {
  QString name;
  std::vector<Column> columns;  // without `id`
  std::vector<Index> indexes;
  bool localOnly = false;

  QStringList columnNames() const;  // without `id`
  bool hasColumn(const QString& column) const;
};

struct Schema {
  std::vector<Table> tables;
  // Indexes of this device only, for queries the synced indexes serve badly.
  std::vector<std::pair<QString, Index>> localIndexes;  // table, index
  // Further device-only statements run at every open, after the indexes and in the same
  // transaction (tables and triggers kept by this device alone; each must be safe to repeat).
  // The file's triggers are theirs alone: clearing the store drops them and runs these again.
  QStringList localStatements;
  const Table* table(const QString& name) const;
};

QString columnTypeSql(ColumnType type);

}  // namespace zanvo
