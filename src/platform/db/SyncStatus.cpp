#include "platform/db/SyncStatus.h"

namespace zanvo {

namespace {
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

QString SyncStatus::describe() const {
  const auto err = anyError();
  return QStringLiteral("connected=%1 connecting=%2 downloading=%3 uploading=%4 hasSynced=%5 lastSync=%6 anyError=%7")
      .arg(flag(connected), flag(connecting), flag(downloading), flag(uploading),
           hasSynced ? flag(*hasSynced) : QStringLiteral("null"),
           lastSyncedAt ? lastSyncedAt->toString(Qt::ISODateWithMs) : QStringLiteral("null"),
           err ? err->toString() : QStringLiteral("null"));
}

}  // namespace zanvo
