#pragma once
// Fetching old sales (older than the synced window) by receipt number from the backend into
// the local-only archive tables, so a search of the sales history can find them.
#include "data/shared/Store.h"
#include "platform/backend/BackendClient.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonArray>

namespace zanvo {

// The first moment the device relies on holding synced sales: local midnight 88 days before
// today (by the program's clock). Older sales are read from the archive.
QDateTime syncWindowStart();

// Stores the shop's backend sales older than the synced window whose receipt number is the
// typed number or begins with its digits (at most 100, newest first) in `archived_sales`,
// and their lines in `archived_sale_items`. Returns the number of sales stored; 0 without a
// request when the text is not a whole number above 0 of at most 7 characters. Backend and
// database failures pass on. Null `client` / `db` use the process-wide ones.
QCoro::Task<int> fetchArchivedSalesByReceipt(QString text, QString shopId, BackendClient* client = nullptr,
                                             LocalStore* db = nullptr);

// The filter alternatives of a receipt number, as the data API's or=(...) group.
QString receiptNumberOrGroup(qint64 number);

// Writes backend rows into a local table with INSERT OR REPLACE in one write transaction.
// The columns are the table's own (from the schema); keys the table lacks are dropped and a
// column missing from a row is written as NULL. Returns the number of rows written.
int storeBackendRows(LocalStore& db, const QString& table, const QJsonArray& rows);

}  // namespace zanvo
