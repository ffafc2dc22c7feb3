#pragma once
// The upload connector: hands the sync client its credentials (the backend session's access
// token, refreshed when it is about to expire or after the sync service refused it) and sends queued local changes to the backend,
// one call per change on the table of the same name. Changes the backend refuses for good
// (check, privilege/row policy, duplicate key, missing value) are dropped and listed;
// every other failure keeps the whole batch for a later retry. Nothing is sent without a
// session, and a privilege refusal that came from a missing or refused token is never a
// reason to drop. After a failed batch the next one is smaller (down to one change, and no
// longer than the part the server had taken), so a lossy line still gets changes through;
// completed batches let it grow back.
#include "platform/backend/BackendClient.h"
#include "platform/db/LocalStore.h"
#include "platform/db/SyncConnector.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace zanvo {

struct DroppedWrite {
  QString table;
  QString id;
  QString code;
  QString message;
  bool operator==(const DroppedWrite&) const = default;
};

struct PendingUploadOp {
  std::optional<qint64> txId;
  QString op;
  QString table;
  QString id;
  QStringList columns;
};

// The PostgreSQL codes that mark a change as refused for good.
bool isPermanentUploadRefusal(const QString& code);

// The upload waits because no one is signed in on this device.
class UploadNeedsSignInError : public AuthError {
public:
  UploadNeedsSignInError()
      : AuthError(QStringLiteral("Not signed in - the changes wait for the next sign-in"), QStringLiteral("session_not_found"), 401) {}
};

class SupabaseConnector : public QObject, public SyncConnector {
  Q_OBJECT
public:
  static constexpr int kMaxDroppedWrites = 200;
  static constexpr int kBatchSize = 100;

  SupabaseConnector(BackendClient& backend, QString syncUrl, QObject* parent = nullptr);

  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override;
  QCoro::Task<void> uploadData(LocalStore& store) override;
  // The sync service refused the token last handed out: the next fetch refreshes the session
  // first, unless it has been refreshed since.
  void invalidateCredentials() override;

  void recordDroppedWrite(const DroppedWrite& w);
  void clearDroppedWrites();
  const std::vector<DroppedWrite>& droppedWrites() const { return droppedWrites_; }
  const std::optional<QString>& lastUploadIssues() const { return lastUploadIssues_; }

  // The first 200 waiting changes of `store`'s queue, for the diagnostics sheet. Throws
  // FormatError when a queue row's data is not a JSON object.
  static std::vector<PendingUploadOp> pendingUploadQueue(LocalStore& store);

  const QString& syncUrl() const { return syncUrl_; }
  // How many entries the next batch may take.
  int batchLimit() const { return batchLimit_; }

signals:
  void droppedWritesChanged();
  void lastUploadIssuesChanged();

private:
  void setLastUploadIssues(std::optional<QString> text);

  BackendClient& backend_;
  QString syncUrl_;
  std::vector<DroppedWrite> droppedWrites_;
  std::optional<QString> lastUploadIssues_;
  QString handedToken_;   // the access token last given to the sync client
  QString refusedToken_;  // one the sync service refused
  int batchLimit_ = kBatchSize;
};

}  // namespace zanvo
