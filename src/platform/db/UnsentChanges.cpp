#include "platform/db/UnsentChanges.h"

#include "platform/db/LocalStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <sqlite3.h>

#include <algorithm>

namespace zanvo {

namespace {

// A queue entry the upload connector can send: an operation on a named table's row, with the
// row's fields for PUT and PATCH.
bool isWholeEntry(const QByteArray& text) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject o = doc.object();
  const QString op = o.value("op").toString();
  if (op != "PUT" && op != "PATCH" && op != "DELETE") return false;
  if (o.value("type").toString().isEmpty() || o.value("id").toString().isEmpty()) return false;
  return op == "DELETE" || o.value("data").isObject();
}

}  // namespace

UnsentChanges readUnsentChanges(const QString& dbPath) {
  UnsentChanges out;
  sqlite3* db = nullptr;
  const QByteArray p = dbPath.toUtf8();
  if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    out.error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
    sqlite3_close(db);
    return out;
  }
  // Reads a file cut short too: without it SQLite refuses every page of a file smaller than its
  // header says, even the ones that are there.
  sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  // In key order, which is the queue's order; a damaged page stops the walk where it lies.
  int rc = sqlite3_prepare_v2(db, "SELECT tx_id, data FROM ps_crud ORDER BY id", -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const auto* text = static_cast<const char*>(sqlite3_column_blob(st, 1));
      const QByteArray data(text ? text : "", sqlite3_column_bytes(st, 1));
      if (sqlite3_column_type(st, 0) == SQLITE_INTEGER && isWholeEntry(data))
        out.whole.push_back({sqlite3_column_int64(st, 0), QString::fromUtf8(data)});
      else
        ++out.broken;
    }
  }
  if (rc == SQLITE_DONE) out.complete = true;
  else out.error = QString::fromUtf8(sqlite3_errmsg(db));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

qint64 carryUnsentChanges(LocalStore& fresh, const UnsentChanges& changes) {
  if (changes.whole.empty()) return 0;
  return fresh.writeTransaction([&](SqlExecutor& tx) {
    // Transaction ids above the fresh queue's own, so carried transactions stay whole and apart.
    const qint64 base = tx.get("SELECT coalesce(max(tx_id), 0) AS n FROM ps_crud").integer("n");
    qint64 minTx = changes.whole.front().txId;
    for (const auto& e : changes.whole) minTx = std::min(minTx, e.txId);
    qint64 added = 0;
    for (const auto& e : changes.whole) {
      tx.execute("INSERT INTO ps_crud(tx_id, data) VALUES (?, ?)", {base + 1 + (e.txId - minTx), e.data});
      ++added;
    }
    return added;
  });
}

}  // namespace zanvo
