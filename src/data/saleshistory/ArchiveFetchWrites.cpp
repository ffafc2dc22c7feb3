/*
 * Looks up sales from before the synced window in the backend by receipt number and copies them
 * into local archive tables. The fetch checks the typed text, builds one filter from the number
 * and its digit prefixes, stores the matching sales, then uses their ids to ask for the lines.
 * Both batches go through the same table-driven writer, which turns each JSON value into an SQL
 * value.
 */
#include "data/saleshistory/ArchiveFetchWrites.h"

#include "data/shared/AppSchema.h"
#include "data/shared/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace zanvo {

namespace {

// JSON has one number type, so whole numbers below 9.0e15 are stored as integers and the rest as
// reals: 5.0 becomes 5, 2.5 stays 2.5. Arrays and objects are stored as compact JSON text.
QVariant sqlValue(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return QVariant();
    case QJsonValue::Bool:
      return v.toBool() ? 1 : 0;
    case QJsonValue::Double: {
      const double d = v.toDouble();
      if (std::trunc(d) == d && std::abs(d) < 9.0e15) return qint64(d);
      return d;
    }
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
  }
  return QVariant();
}

}  // namespace

QDateTime syncWindowStart() {
  const QDate today = clock().now().toLocalTime().date();
  // 7,603,200 seconds are 88 days of 86,400.
  return QDateTime(today, QTime(0, 0), Qt::LocalTime).addSecs(-7'603'200);
}

// For 12 the group holds 12 itself, 120 to 129, 1200 to 1299 and so on up to 1200000 to 1299999;
// the next step would have eight digits. n must be above 0, since the loop ends only when n * p
// grows past seven digits.
QString receiptNumberOrGroup(qint64 n) {
  QStringList alts{QStringLiteral("receipt_number.eq.") + QString::number(n)};
  for (qint64 p = 10; QString::number(n * p).size() <= 7; p *= 10)
    alts << QStringLiteral("and(receipt_number.gte.%1,receipt_number.lte.%2)").arg(n * p).arg(n * p + p - 1);
  return QStringLiteral("(") + alts.join(QLatin1Char(',')) + QStringLiteral(")");
}

int storeBackendRows(LocalStore& db, const QString& tableName, const QJsonArray& rows) {
  if (rows.isEmpty()) return 0;
  const Table* table = appSchema().table(tableName);
  if (!table) throw InvalidStateError(QStringLiteral("Unknown local table ") + tableName);
  QStringList columns{QStringLiteral("id")};
  // This column order also fixes the order of the bound values below.
  columns << table->columnNames();
  QStringList marks;
  for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
  const QString sql = QStringLiteral("INSERT OR REPLACE INTO ") + table->name + QStringLiteral(" (") +
                      columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                      QStringLiteral(")");
  db.writeTransaction([&](SqlExecutor& tx) {
    for (const auto& rowValue : rows) {
      const QJsonObject row = rowValue.toObject();
      SqlArgs args;
      args.reserve(columns.size());
      for (const auto& c : columns) args << sqlValue(row.value(c));
      tx.execute(sql, args);
    }
  });
  return int(rows.size());
}

QCoro::Task<int> fetchArchivedSalesByReceipt(QString text, QString shopId, BackendClient* client, LocalStore* db) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.size() > 7) co_return 0;
  bool ok = false;
  const qint64 n = trimmed.toLongLong(&ok);
  if (!ok || n <= 0) co_return 0;
  BackendClient& api = client ? *client : backend();
  LocalStore& store = db ? *db : localStore();

  Query sales;
  sales.eq(QStringLiteral("shop_id"), shopId)
      .where(QStringLiteral("sold_at"), QStringLiteral("lt"), isoTimestamp(syncWindowStart()))
      .orderBy(QStringLiteral("sold_at.desc.nullslast"))
      .limitTo(100);
  sales.orGroup = receiptNumberOrGroup(n);
  const QJsonArray saleRows = co_await api.select(QStringLiteral("sales"), sales);
  // Without sales there are no ids to ask lines for.
  if (saleRows.isEmpty()) co_return 0;
  storeBackendRows(store, QStringLiteral("archived_sales"), saleRows);

  QStringList ids;
  for (const auto& r : saleRows) ids << r.toObject().value(QStringLiteral("id")).toString();
  Query items;
  items.in(QStringLiteral("sale_id"), ids);
  const QJsonArray itemRows = co_await api.select(QStringLiteral("sale_items"), items);
  storeBackendRows(store, QStringLiteral("archived_sale_items"), itemRows);
  co_return int(saleRows.size());
}

}  // namespace zanvo
