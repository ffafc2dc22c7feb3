/*
 * Compares sync statuses by value, turns one into a line of text, and tells a full disk from other
 * failures. Equality looks into the errors a status points to, so two statuses built separately
 * can still be equal.
 */
#include "platform/db/SyncStatus.h"

#include <cerrno>

namespace zanvo {

namespace {
// Two nulls, or one shared object, match at the first test; after the null check, separate objects
// match on kind, message and code.
bool sameError(const std::shared_ptr<const AppError>& a, const std::shared_ptr<const AppError>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->kindName() == b->kindName() && a->message() == b->message() && a->code() == b->code();
}
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

bool SyncStatus::operator==(const SyncStatus& o) const {
  return connected == o.connected && connecting == o.connecting && downloading == o.downloading &&
         uploading == o.uploading && downloadProgress == o.downloadProgress && lastSyncedAt == o.lastSyncedAt &&
         hasSynced == o.hasSynced && sameError(uploadError, o.uploadError) && sameError(downloadError, o.downloadError);
}

bool isDiskFullError(const std::exception& error) {
  constexpr int kSqliteFull = 13;  // the primary code, the low byte of an extended one
  // Extended codes keep the primary code in their low byte: 266 & 0xff is 10, an I/O error, so it
  // doesn't count as full.
  if (auto* sql = dynamic_cast<const SqliteError*>(&error)) return (sql->resultCode() & 0xff) == kSqliteFull;
  if (auto* fs = dynamic_cast<const FileSystemError*>(&error)) return fs->osError() == ENOSPC || fs->osError() == EDQUOT;
  return false;
}

QString SyncStatus::describe() const {
  const auto err = anyError();
  // One call fills all the places at once, so a "%1" inside an error's text is left as it is.
  return QStringLiteral("connected=%1 connecting=%2 downloading=%3 uploading=%4 hasSynced=%5 lastSync=%6 anyError=%7")
      .arg(flag(connected), flag(connecting), flag(downloading), flag(uploading),
           hasSynced ? flag(*hasSynced) : QStringLiteral("null"),
           lastSyncedAt ? lastSyncedAt->toString(Qt::ISODateWithMs) : QStringLiteral("null"),
           err ? err->toString() : QStringLiteral("null"));
}

}  // namespace zanvo
