#pragma once
// What can still be read of the upload queue (`ps_crud`) of a database that cannot be used,
// before it is set aside: the changes made on this device that never reached the server. Rows
// that read back whole are carried into the queue of the fresh database that replaces it, so
// they are uploaded after the restart; the rest stays in the set-aside file.
#include <QString>
#include <vector>

namespace zanvo {

class LocalStore;

struct UnsentChanges {
  struct Entry {
    qint64 txId = 0;
    QString data;  // the queue's JSON text, checked to be a whole entry
  };
  std::vector<Entry> whole;
  // Rows read whose entry is not whole (cut or unreadable JSON); they are not carried.
  qint64 broken = 0;
  // The queue was read to its end. When false there may be more than whole + broken.
  bool complete = false;
  QString error;  // what stopped the reading, when it stopped early
  qint64 found() const { return qint64(whole.size()) + broken; }
};

// Reads the queue of the file at `dbPath` on a read-only connection of its own. Never throws.
UnsentChanges readUnsentChanges(const QString& dbPath);

// Appends the whole entries to `fresh`'s queue, in their order and with their transaction ids
// kept apart from any the fresh queue holds, in one transaction. Returns how many were added.
qint64 carryUnsentChanges(LocalStore& fresh, const UnsentChanges& changes);

}  // namespace zanvo
