#include "data/sync/LocalDataReset.h"
#include "data/store/Store.h"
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

}  // namespace zanvo
