#pragma once
// Writes a program database whose `table` has its root page overwritten with garbage, as a
// failing disk leaves it: opening works, reading that table fails with SQLITE_CORRUPT.
#include "data/shared/AppSchema.h"
#include "platform/db/LocalStore.h"

#include <QFile>
#include <QStringList>

namespace zanvo::test {

inline void writeDamagedDatabase(const QString& path, const QString& table, const QStringList& inserts) {
  qint64 root = 0, pageSize = 0;
  {
    auto store = LocalStore::open(path, appSchema());
    for (const QString& sql : inserts) store->execute(sql);
    root = store->get("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?", {table}).integer("rootpage");
    pageSize = store->get("PRAGMA page_size").integer("page_size");
    store->getAll("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite) || !f.seek((root - 1) * pageSize)) return;
  f.write(QByteArray(int(pageSize), char(0xa5)));
}

}  // namespace zanvo::test
