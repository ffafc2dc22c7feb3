#pragma once
// Setting an unreadable local database aside so the program can start with a fresh one.
// Nothing is deleted: the file and its -wal / -shm companions are renamed under a dated name,
// so whatever had not been uploaded can still be recovered.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zanvo {

class LocalStore;

// Renames `dbPath` (and dbPath-wal, dbPath-shm when present) to
// "<dbPath>.unreadable-<yyyyMMdd-HHmmss>[-n]" (and its -wal/-shm). Returns the new paths.
// Throws FileSystemError when a rename fails; files already moved stay moved.
QStringList moveLocalDatabaseAside(const QString& dbPath, const QDateTime& nowLocal);

// The same for the program's database, whose file is first released when it is open (a file
// in use cannot be renamed on every system); the program then needs a restart.
QStringList setProgramDatabaseAside(const QString& dbPath, const QDateTime& nowLocal);

// Whether the file holds anything an account left behind: a row in a table of the schema or
// of the sync client (the device's own client id aside). A fresh or emptied file holds none,
// so there is nothing to clear before a sign-in.
bool localDatabaseHoldsData(LocalStore& store);

}  // namespace zanvo
