#include "data/sync/LocalDataReset.h"
#include "data/shared/Store.h"
#include "platform/db/LocalStore.h"
#include "platform/errors/Errors.h"

#include <QFile>

namespace zanvo {

QStringList moveLocalDatabaseAside(const QString& dbPath, const QDateTime& nowLocal) {
  const QString stamp = nowLocal.toString("yyyyMMdd-HHmmss");
  QString base = dbPath + ".unreadable-" + stamp;
  for (int n = 2; QFile::exists(base) || QFile::exists(base + "-wal") || QFile::exists(base + "-shm"); ++n)
    base = dbPath + ".unreadable-" + stamp + "-" + QString::number(n);
  QStringList moved;
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    const QString from = dbPath + suffix;
    if (!QFile::exists(from)) continue;
    QFile f(from);
    if (!f.rename(base + suffix)) throw FileSystemError("Could not move " + from + " aside: " + f.errorString(), from);
    moved << base + suffix;
  }
  return moved;
}

QStringList setProgramDatabaseAside(const QString& dbPath, const QDateTime& nowLocal) {
  if (hasLocalStore() && localStore().path() == dbPath) localStore().releaseFile();
  return moveLocalDatabaseAside(dbPath, nowLocal);
}

namespace {
QString quoted(const QString& name) { return '"' + QString(name).replace('"', "\"\"") + '"'; }
}  // namespace

bool localDatabaseHoldsData(LocalStore& store) {
  // One probe of the first row per table: cheap however large the table is.
  auto anyRow = [&store](const QString& table, const QString& where = {}) {
    return store.getOptional("SELECT 1 FROM " + quoted(table) + where + " LIMIT 1").has_value();
  };
  for (const auto& t : store.schema().tables)
    if (anyRow(t.name)) return true;
  for (const Row& r : store.getAll("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'ps\\_%' ESCAPE '\\'")) {
    const QString name = r.text("name");
    if (anyRow(name, name == "ps_kv" ? QStringLiteral(" WHERE key <> 'client_id'") : QString())) return true;
  }
  return false;
}

}  // namespace zanvo
