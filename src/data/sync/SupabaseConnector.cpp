#include "data/sync/SupabaseConnector.h"
#include "data/sync/SyncReporting.h"
#include "platform/errors/Errors.h"
#include "platform/log/Console.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrl>

namespace zanvo {

namespace {

QString errorText(const std::exception& e) {
  if (auto* app = dynamic_cast<const AppError*>(&e)) return app->toString();
  return QString::fromUtf8(e.what());
}

// "put customers/abc → 23505: duplicate key ..." (data API) or "... → <error text>".
QString issueLine(const CrudEntry& entry, const std::exception& e) {
  QString line = entry.op.toLower() + ' ' + entry.table + '/' + entry.id + " → ";
  if (auto* api = dynamic_cast<const DataApiError*>(&e)) line += api->code() + ": " + api->message();
  else line += errorText(e);
  return line;
}

}  // namespace

bool isPermanentUploadRefusal(const QString& code) {
  return code == "23514" || code == "42501" || code == "23505" || code == "23502";
}

SupabaseConnector::SupabaseConnector(BackendClient& backend, QString syncUrl, QObject* parent)
    : QObject(parent), backend_(backend), syncUrl_(std::move(syncUrl)) {}

void SupabaseConnector::invalidateCredentials() {
  if (!handedToken_.isEmpty()) refusedToken_ = handedToken_;
}

QCoro::Task<std::optional<SyncCredentials>> SupabaseConnector::fetchCredentials() {
  auto session = backend_.currentSession();
  if (!session) {
    consoleLine("PowerSync: fetchCredentials - no Supabase session yet");
    co_return std::nullopt;
  }
  // The token's life as the backend client counts it (from its arrival, not by this till's wall
  // clock); a short-lived token is refreshed a third of its lifetime ahead, not a minute, or
  // every connection would refresh it.
  const auto life = backend_.tokenLife();
  const qint64 ahead = life && life->lifetime > 0 ? std::min<qint64>(60, life->lifetime / 3) : 60;
  const bool refused = !refusedToken_.isEmpty() && refusedToken_ == session->accessToken;
  refusedToken_.clear();
  if (refused || (life && life->secondsLeft < ahead)) {
    consoleLine(refused ? QStringLiteral("PowerSync: the sync service refused the access token - refreshing session")
                        : "PowerSync: access token within " + QString::number(ahead) + "s of expiry - refreshing session");
    std::exception_ptr failure;
    QString failureText;
    try {
      auto refreshed = co_await backend_.refreshSession();
      if (refreshed) {
        session = refreshed;
        consoleLine("PowerSync: session refreshed - new expiresAt=" + (refreshed->expiresAt ? QString::number(*refreshed->expiresAt) : QStringLiteral("null")));
      }
    } catch (const std::exception& e) {
      syncReportOperationFailure(e, "sync.refresh");
      failureText = errorText(e);
      failure = std::current_exception();
    }
    if (failure) consoleLine("PowerSync: refreshSession failed (" + failureText + ") - returning current token anyway");
  }
  consoleLine("PowerSync: fetchCredentials for user=" + session->user.id + " (endpoint=" + syncUrl_ + ")");
  const QUrl url(syncUrl_, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
    throw FormatError("The sync endpoint is not a valid URL: " + syncUrl_);
  handedToken_ = session->accessToken;
  co_return SyncCredentials{syncUrl_, session->accessToken};
}

QCoro::Task<void> SupabaseConnector::uploadData(LocalStore& store) {
  // Without a session the backend would see the anon key and refuse every change as a
  // privilege error: the queue waits for the next sign-in instead.
  if (!backend_.hasSession() && store.pendingUploadCount() > 0) {
    consoleLine("PowerSync: no session - the upload waits for the next sign-in");
    throw UploadNeedsSignInError();
  }
  auto batch = store.getCrudBatch(batchLimit_);
  if (!batch) co_return;
  consoleLine("PowerSync: uploading " + QString::number(batch->crud.size()) + " pending op(s)");
  QStringList issues;
  std::exception_ptr failure;
  QString failureText;

  int taken = 0;  // entries the server took or refused for good, in order
  for (const CrudEntry& entry : batch->crud) {
    std::exception_ptr callError;
    const auto sessionBefore = backend_.currentSession();
    try {
      if (!sessionBefore) throw UploadNeedsSignInError();
      if (entry.op == "PUT") {
        QJsonObject row = entry.data.value_or(QJsonObject());
        row["id"] = entry.id;  // the entry's id wins over any id among the values
        co_await backend_.upsert(entry.table, row);
      } else if (entry.op == "PATCH") {
        co_await backend_.update(entry.table, entry.id, entry.data.value_or(QJsonObject()));
      } else if (entry.op == "DELETE") {
        co_await backend_.remove(entry.table, entry.id);
      } else {
        throw FormatError("Unknown queued operation \"" + entry.op + "\"");
      }
    } catch (...) {
      callError = std::current_exception();
    }
    if (!callError) {
      ++taken;
      continue;
    }

    try {
      std::rethrow_exception(callError);
    } catch (const std::exception& e) {
      const QString line = issueLine(entry, e);
      consoleLine("PowerSync upload failed: " + line);
      auto* api = dynamic_cast<const DataApiError*>(&e);
      // A privilege refusal answered to a missing or refused token (HTTP 401), or one sent
      // while the session ended, says nothing about the change itself.
      const auto sessionAfter = backend_.currentSession();
      const bool tokenProblem = api && api->code() == "42501" &&
                                (api->httpStatus() == 401 || !sessionBefore || !sessionAfter ||
                                 sessionAfter->user.id != sessionBefore->user.id);
      if (api && isPermanentUploadRefusal(api->code()) && !tokenProblem) {
        consoleLine("PowerSync: skipping permanently blocked op " + entry.table + '/' + entry.id);
        issues << "SKIPPED · " + line;
        recordDroppedWrite(DroppedWrite{entry.table, entry.id, api->code(), api->message()});
        ++taken;
        continue;
      }
      issues << "RETRYING · " + line;
      setLastUploadIssues(issues.join('\n'));
      failure = callError;
      failureText = errorText(e);
    }
    break;
  }

  if (!failure) {
    try {
      store.completeCrudBatch(*batch);
      batchLimit_ = std::min(kBatchSize, batchLimit_ * 2);
      setLastUploadIssues(issues.isEmpty() ? std::nullopt : std::optional<QString>(issues.join('\n')));
      consoleLine("PowerSync: upload batch complete");
      co_return;
    } catch (const std::exception& e) {
      failure = std::current_exception();
      failureText = errorText(e);
    }
  }

  // The next attempt is half as long, and no longer than the part the server took, so that
  // part completes as a batch of its own.
  batchLimit_ = std::max(1, batchLimit_ / 2);
  if (taken > 0) batchLimit_ = std::min(batchLimit_, taken);
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    syncReportOperationFailure(e, "sync.upload");
  }
  consoleLine("PowerSync: upload batch failed, will retry: " + failureText);
  std::rethrow_exception(failure);
}

void SupabaseConnector::recordDroppedWrite(const DroppedWrite& w) {
  syncReportHandled(InvalidStateError("Upload dropped permanently: " + w.table + ' ' + w.code), "dropped_write");
  droppedWrites_.push_back(w);
  if (droppedWrites_.size() > size_t(kMaxDroppedWrites))
    droppedWrites_.erase(droppedWrites_.begin(), droppedWrites_.end() - kMaxDroppedWrites);
  emit droppedWritesChanged();
}

void SupabaseConnector::clearDroppedWrites() {
  droppedWrites_.clear();
  emit droppedWritesChanged();
}

void SupabaseConnector::setLastUploadIssues(std::optional<QString> text) {
  lastUploadIssues_ = std::move(text);
  emit lastUploadIssuesChanged();
}

std::vector<PendingUploadOp> SupabaseConnector::pendingUploadQueue(LocalStore& store) {
  std::vector<PendingUploadOp> out;
  for (const Row& r : store.getAll("SELECT id, tx_id, data FROM ps_crud ORDER BY id ASC LIMIT ?", {200})) {
    if (!r.integerOrNull("id")) throw FormatError("A queued change has no whole-number id");
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(r.text("data").toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
      throw FormatError("A queued change is not a JSON object: " + r.text("data").left(80));
    const QJsonObject o = doc.object();
    auto textOr = [&](const char* key) {
      const auto v = o.value(QLatin1String(key));
      return v.isString() ? v.toString() : QStringLiteral("?");
    };
    PendingUploadOp op;
    op.txId = r.integerOrNull("tx_id");
    op.op = textOr("op");
    op.table = textOr("type");
    op.id = textOr("id");
    // json_each keeps the keys in their written order (QJsonObject would sort them).
    if (o.value("data").isObject())
      for (const Row& k : store.getAll("SELECT key FROM json_each(?, '$.data')", {r.text("data")})) op.columns << k.text("key");
    out.push_back(std::move(op));
  }
  return out;
}

}  // namespace zanvo
