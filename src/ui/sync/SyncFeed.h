#pragma once
// What the sync indicators watch, gathered in one object: the sync status (absent until the
// status stream delivers), the silent flag, the connector's dropped writes and last upload
// issues, and a reader of the pending upload queue. The root view feeds it from the
// providers and the connector; tests set it directly.
#include "data/sync/SupabaseConnector.h"
#include "data/sync/SyncStatusProviders.h"

#include <QObject>
#include <functional>
#include <optional>
#include <vector>

namespace zanvo::ui {

class SyncFeed : public QObject {
  Q_OBJECT
public:
  explicit SyncFeed(QObject* parent = nullptr) : QObject(parent) {}

  const std::optional<SyncStatus>& status() const { return status_; }
  bool silent() const { return silent_; }
  const std::vector<DroppedWrite>& droppedWrites() const { return dropped_; }
  const std::optional<QString>& lastUploadIssues() const { return issues_; }

  void setStatus(std::optional<SyncStatus> s);
  void setSilent(bool silent);
  void setDroppedWrites(std::vector<DroppedWrite> list);
  void setLastUploadIssues(std::optional<QString> text);

  // Empties the dropped-writes list (the banner's close button, the sheet's Dismiss).
  std::function<void()> clearDroppedWrites;
  // Reads the first 200 waiting changes; throws on failure.
  std::function<std::vector<PendingUploadOp>()> pendingUploadQueue;

  // The program's feed (set by the root view); never null after the first call.
  static SyncFeed& instance();
  static void setInstance(SyncFeed* feed);

signals:
  void statusChanged();
  void droppedWritesChanged();
  void lastUploadIssuesChanged();

private:
  std::optional<SyncStatus> status_;
  bool silent_ = false;
  std::vector<DroppedWrite> dropped_;
  std::optional<QString> issues_;
};

}  // namespace zanvo::ui
