#include "ui/sync/SyncRules.h"

#include "platform/errors/Errors.h"

#include <QTimeZone>
#include <cmath>

namespace zanvo::ui {

namespace {
bool isTooManyRequests(const std::shared_ptr<const AppError>& e) {
  auto* r = dynamic_cast<const SyncResponseError*>(e.get());
  return r && r->status() == 429;
}
}  // namespace

ChipView resolveSyncChip(const std::optional<SyncStatus>& status, bool silent, bool settled) {
  if (!status && silent) return {SyncKind::connecting, "Sync not active", SyncColor::warning, false};
  if (!status) return {SyncKind::connecting, "Connecting\u2026", SyncColor::warning, true};
  const SyncStatus& s = *status;
  // Only the download error counts while there is one; the upload error otherwise.
  if (isTooManyRequests(s.downloadError ? s.downloadError : s.uploadError))
    return {SyncKind::connecting, "Waiting for a free slot\u2026", SyncColor::warning, true};
  if (!s.connected && !s.connecting) return {SyncKind::offline, "Offline", SyncColor::warning, false};
  if (s.connecting) return {SyncKind::connecting, "Connecting\u2026", SyncColor::warning, true};
  if (s.downloading) {
    QString label = "Receiving updates\u2026";
    if (s.downloadProgress && s.downloadProgress->totalOperations >= 1) {
      const double pct = double(s.downloadProgress->downloadedOperations) * 100.0 /
                         double(s.downloadProgress->totalOperations);
      label += " " + QString::number(qint64(std::round(pct))) + "%";
    }
    return {SyncKind::receiving, label, SyncColor::info, true};
  }
  if (s.uploading) return {SyncKind::saving, "Saving your changes\u2026", SyncColor::info, true};
  return {SyncKind::synced, settled ? "Online" : "Synced", SyncColor::success, false};
}

std::optional<BannerView> offlineBannerFor(const std::optional<SyncStatus>& status, bool silent) {
  const bool offline = !silent && (!status || (!status->connected && !status->connecting));
  const bool waiting = silent || (status && status->hasSynced != std::optional<bool>(true));
  if (offline) return BannerView{"wifi_off", "You're offline - changes will sync when reconnected."};
  if (waiting) return BannerView{"sync", "Data abhi tak nahi aaya - sync chal raha hai\u2026"};
  return std::nullopt;
}

std::optional<QString> droppedWritesBannerText(const QStringList& tables) {
  if (tables.isEmpty()) return std::nullopt;
  QStringList distinct;
  for (const QString& t : tables)
    if (!distinct.contains(t)) distinct << t;
  const QString part = distinct.size() == 1 ? distinct.first() : QString::number(distinct.size()) + " tables";
  const QString count = tables.size() == 1 ? QString("1 record") : QString::number(tables.size()) + " records";
  return count + " (" + part + ") could not be saved to the server. Tap for details.";
}

QString lastSyncedText(const std::optional<SyncStatus>& status) {
  if (!status || !status->lastSyncedAt) return "Last synced: never";
  const QDateTime local = status->lastSyncedAt->toLocalTime();
  QString text = local.toString("yyyy-MM-dd HH:mm:ss.zzz");
  return "Last synced: " + text;
}

bool showFirstSyncScreen(bool hasSession, const std::optional<SyncStatus>& status) {
  if (!hasSession || !status) return false;
  return !isPristineSyncStatus(*status) && !status->lastSyncedAt && status->hasSynced != std::optional<bool>(true);
}

}  // namespace zanvo::ui
