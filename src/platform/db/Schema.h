#pragma once
// A local database schema: tables with typed columns and indexes. Every table also has
// `id TEXT PRIMARY KEY` (first). Local-only tables are never queued for upload nor synced.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

namespace zanvo {

class SqlExecutor;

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
  // Work of those statements' triggers that a download's apply does once per batch of a
  // table's rows, in the same transaction, instead of once per row. While the apply writes the
  // batch, the table's name is a row of kDownloadBatchTable (which one of localStatements
  // makes), and the triggers that this work replaces skip their rows. In `sql`, {batch} stands
  // for a subquery giving the ids of the batch's rows (column `id`).
  struct BatchWork {
    QString table;
    QStringList before;  // run before the batch's rows are written
    QStringList after;   // run once they are written and removed
    // Run after `after`, for work that costs less in code than in SQL: given {batch}'s subquery
    // and the values it reads.
    std::function<void(SqlExecutor& tx, const QString& batch, const QVariantList& values)> afterInCode;
  };
  std::vector<BatchWork> batchWork;
  // Indexes that a first sync filling the table from empty drops before the table's first batch
  // and makes again, in one sorted pass, in the transaction of its last: rows arriving in random
  // key order otherwise rewrite a page of each such index per row, commit after commit. Only
  // where nothing a user can reach before the first sync ends reads them.
  struct DeferredIndexes {
    QString table;
    QStringList indexes;
  };
  std::vector<DeferredIndexes> deferredIndexes;
  const Table* table(const QString& name) const;
};

QString columnTypeSql(ColumnType type);

// The table naming the tables whose downloaded rows are being written in a batch (see
// Schema::batchWork): (name TEXT PRIMARY KEY). Never holds a row outside such a transaction.
inline constexpr char kDownloadBatchTable[] = "download_batch";

}  // namespace zanvo
