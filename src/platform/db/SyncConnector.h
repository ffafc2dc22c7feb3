#pragma once
// What the local store asks of the program's backend side: credentials for the sync
// service and the upload of queued local changes. The download transport is plugged in
// separately (SyncDownloader) so tests can drive each side alone.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zanvo {

class LocalStore;

struct SyncCredentials {
  QString endpoint;
  QString token;
};

// One queued change of the upload queue (`ps_crud`).
struct CrudEntry {
  qint64 clientId = 0;  // ps_crud.id
  qint64 txId = 0;
  QString op;     // "PUT", "PATCH" or "DELETE"
  QString table;  // "type"
  QString id;     // row id
  std::optional<QJsonObject> data;
};

struct CrudBatch {
  std::vector<CrudEntry> crud;
  bool haveMore = false;
  qint64 lastClientId() const { return crud.empty() ? 0 : crud.back().clientId; }
};

class SyncConnector {
public:
  virtual ~SyncConnector() = default;
  virtual QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() = 0;
  // Uploads what the store's queue holds; throwing keeps the batch for a later retry.
  virtual QCoro::Task<void> uploadData(LocalStore& store) = 0;
  // Forget cached credentials so the next fetch asks the backend again.
  virtual void invalidateCredentials() {}
};

// The download side: streams changes from the sync service into the store. It runs while
// the store is connected and reports progress through the store's status.
class SyncDownloader {
public:
  virtual ~SyncDownloader() = default;
  virtual void start(LocalStore& store, SyncConnector& connector) = 0;
  virtual void stop() = 0;
  // Called after the upload queue has drained, so a held checkpoint can be applied.
  virtual void uploadQueueDrained() {}
};

}  // namespace zanvo
