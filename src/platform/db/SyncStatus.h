#pragma once
// The sync client's status, published as a new value on every change.
#include "platform/errors/Errors.h"
#include <QDateTime>
#include <memory>
#include <optional>

namespace zanvo {

struct DownloadProgress {
  qint64 totalOperations = 0;
  qint64 downloadedOperations = 0;
  bool operator==(const DownloadProgress&) const = default;
};

struct SyncStatus {
  bool connected = false;
  bool connecting = false;
  bool downloading = false;
  bool uploading = false;
  std::optional<DownloadProgress> downloadProgress;
  std::optional<QDateTime> lastSyncedAt;  // UTC
  std::optional<bool> hasSynced;          // unknown until the store has looked
  std::shared_ptr<const AppError> uploadError;
  std::shared_ptr<const AppError> downloadError;

  // The download error, else the upload error.
  std::shared_ptr<const AppError> anyError() const { return downloadError ? downloadError : uploadError; }
  bool operator==(const SyncStatus& o) const;
  // "connected=true connecting=false ..." as the console status line prints it.
  QString describe() const;
};

// Whether a failure is the local disk being full: SQLite's "database or disk is full", or a
// file write that found no space.
bool isDiskFullError(const std::exception& error);

}  // namespace zanvo
