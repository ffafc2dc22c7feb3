/*
 * Stores the latest sync values and signals their changes, so that widgets can read them again
 * through the getters. The silent flag shares statusChanged, since the status views depend on
 * both.
 */
#include "ui/sync/SyncFeed.h"

#include <QPointer>

namespace zanvo::ui {

void SyncFeed::setStatus(std::optional<SyncStatus> s) {
  if (s == status_) return;
  status_ = std::move(s);
  emit statusChanged();
}

void SyncFeed::setSilent(bool silent) {
  if (silent == silent_) return;
  silent_ = silent;
  emit statusChanged();
}

void SyncFeed::setDroppedWrites(std::vector<DroppedWrite> list) {
  // Signals on every call, without comparing the lists.
  dropped_ = std::move(list);
  emit droppedWritesChanged();
}

void SyncFeed::setLastUploadIssues(std::optional<QString> text) {
  if (text == issues_) return;
  issues_ = std::move(text);
  emit lastUploadIssuesChanged();
}

namespace {
QPointer<SyncFeed> g_feed;
}

SyncFeed& SyncFeed::instance() {
  // A QPointer turns null when its feed is deleted, so the next call builds a default one.
  if (!g_feed) {
    auto* feed = new SyncFeed();
    feed->clearDroppedWrites = [feed] { feed->setDroppedWrites({}); };
    feed->pendingUploadQueue = [] { return std::vector<PendingUploadOp>{}; };
    g_feed = feed;
  }
  return *g_feed;
}

void SyncFeed::setInstance(SyncFeed* feed) { g_feed = feed; }

}  // namespace zanvo::ui
