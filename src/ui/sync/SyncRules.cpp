/*
 * Maps a sync status to the chip, the banners, the last-synced line and the choice of the
 * first-sync screen. The functions keep no state, and the order of their tests is the priority:
 * the first match returns. An absent status is a case of its own in each function that takes one.
 */
#include "ui/sync/SyncRules.h"

#include "i18n/Strings.h"
#include "platform/errors/Errors.h"

#include <QTimeZone>
#include <cmath>

namespace zanvo::ui {

namespace {
bool isTooManyRequests(const std::shared_ptr<const AppError>& e) {
  // A null error passes through dynamic_cast as null and gives false.
  auto* r = dynamic_cast<const SyncResponseError*>(e.get());
  return r && r->status() == 429;
}
}  // namespace

ChipView resolveSyncChip(const std::optional<SyncStatus>& status, bool silent, bool settled) {
  if (!status && silent) return {SyncKind::connecting, t().sync.notActive, SyncColor::warning, false};
  if (!status) return {SyncKind::connecting, t().sync.connecting, SyncColor::warning, true};
  const SyncStatus& s = *status;
  // Only the download error counts while there is one; the upload error otherwise.
  if (isTooManyRequests(s.downloadError ? s.downloadError : s.uploadError))
    return {SyncKind::connecting, t().sync.waitingForSlot, SyncColor::warning, true};
  // Downloaded data found no room: the disk needs freeing, not the network mending.
  if (isDiskFullSyncStatus(s)) return {SyncKind::offline, t().sync.diskFull, SyncColor::warning, false};
  // Connecting is ruled out here and handled next, so the transfer tests below see only a
  // connected status that is not connecting.
  if (!s.connected && !s.connecting) return {SyncKind::offline, t().sync.offline, SyncColor::warning, false};
  if (s.connecting) return {SyncKind::connecting, t().sync.connecting, SyncColor::warning, true};
  if (s.downloading) {
    QString label = t().sync.receiving;
    if (s.downloadProgress && s.downloadProgress->totalOperations >= 1) {
      // The test for at least one operation keeps the division from zero; 37 of 120 gives 30.8,
      // shown as 31.
      const double pct = double(s.downloadProgress->downloadedOperations) * 100.0 /
                         double(s.downloadProgress->totalOperations);
      label = t().sync.receivingPercent({.percent = qint64(std::round(pct))});
    }
    return {SyncKind::receiving, label, SyncColor::info, true};
  }
  if (s.uploading) return {SyncKind::saving, t().sync.saving, SyncColor::info, true};
  return {SyncKind::synced, settled ? t().sync.online : t().sync.synced, SyncColor::success, false};
}

std::optional<BannerView> offlineBannerFor(const std::optional<SyncStatus>& status, bool silent) {
  const bool offline = !silent && (!status || (!status->connected && !status->connecting));
  // hasSynced may be unset, and unset counts as not synced, just like false. Silent mode turns the
  // offline banner into the waiting one.
  const bool waiting = silent || (status && status->hasSynced != std::optional<bool>(true));
  if (status && isDiskFullSyncStatus(*status)) return BannerView{"storage", t().sync.diskFullBanner};
  if (offline) return BannerView{"wifi_off", t().sync.offlineBanner};
  if (waiting) return BannerView{"sync", t().sync.waitingBanner};
  return std::nullopt;
}

std::optional<QString> droppedWritesBannerText(const QStringList& tables) {
  if (tables.isEmpty()) return std::nullopt;
  // Records count every entry, tables only distinct names: sales, sales, items gives three records
  // in two tables. A single table is shown by its name.
  QStringList distinct;
  for (const QString& t : tables)
    if (!distinct.contains(t)) distinct << t;
  const QString part = distinct.size() == 1 ? distinct.first() : t().sync.tables({.n = distinct.size()});
  const QString count = tables.size() == 1 ? t().sync.oneRecord : t().sync.records({.n = tables.size()});
  return t().sync.droppedBanner({.records = count, .tables = part});
}

QString lastSyncedText(const std::optional<SyncStatus>& status) {
  if (!status || !status->lastSyncedAt) return t().sync.lastSyncedNever;
  const QDateTime local = status->lastSyncedAt->toLocalTime();
  return t().sync.lastSynced({.time = local.toString("yyyy-MM-dd HH:mm:ss.zzz")});
}

bool showFirstSyncScreen(bool hasSession, const std::optional<SyncStatus>& status) {
  if (!hasSession || !status) return false;
  // Either a sync time or a true hasSynced is enough to let the page through.
  return !isPristineSyncStatus(*status) && !status->lastSyncedAt && status->hasSynced != std::optional<bool>(true);
}

}  // namespace zanvo::ui
