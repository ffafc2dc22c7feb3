/*
 * Turns the shop's receipt rows, joined with their vendors, into plain values and searches them in
 * memory. receiptsHistoryProvider runs the query for the shop in use and passes the rows through
 * ReceiptRow::fromRow, which fills in defaults for columns without a value. receiptsMatching
 * lower-cases the search text once and tests the rows with receiptMatches, which compares dates in
 * the form receiptDateText writes, so a change to that form also changes what a typed date finds.
 */
#include "data/stock/ReceiptsHistory.h"

#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"
#include "i18n/Strings.h"

#include <cmath>

namespace zanvo {

using namespace rowread;

ReceiptRow ReceiptRow::fromRow(const Row& row) {
  ReceiptRow r;
  r.id = requireText(row, QStringLiteral("id"));
  r.receiptNumber = optInt(row, QStringLiteral("receipt_number"));
  r.receivedAt = optDateTime(row, QStringLiteral("received_at")).value_or(clock().now());
  r.vendorName = optText(row, QStringLiteral("vendor_name")).value_or(t().stock.unknownVendor);
  r.totalCost = optReal(row, QStringLiteral("total_cost")).value_or(0);
  r.paymentStatus = optText(row, QStringLiteral("payment_status")).value_or(QStringLiteral("unpaid"));
  r.invoiceNumber = optText(row, QStringLiteral("invoice_number"));
  return r;
}

const state::StreamProvider<std::vector<ReceiptRow>> receiptsHistoryProvider{
    "receiptsHistoryProvider",
    [](state::Ref& ref, state::StreamSink<std::vector<ReceiptRow>> sink) {
      shopQuery(
          ref, sink, {},
          [](const QString& shop) {
            // The LEFT JOIN keeps a receipt that has no vendor row; its vendor_name comes back
            // NULL and fromRow puts the unknown-vendor text there.
            return SqlStatement{
                QStringLiteral("SELECT r.id, r.receipt_number, r.received_at, r.total_cost, r.payment_status, "
                               "r.invoice_number, v.name AS vendor_name FROM stock_receipts r "
                               "LEFT JOIN vendors v ON v.id = r.vendor_id WHERE r.shop_id = ? "
                               "ORDER BY r.received_at DESC LIMIT 100"),
                {shop}};
          },
          &rowsAs<ReceiptRow>);
    },
    state::keepAlive};

QString receiptDateText(const QDateTime& at) {
  const QDate d = at.toLocalTime().date();
  return QString::number(d.year()) + QLatin1Char('-') + QString::number(d.month()).rightJustified(2, QLatin1Char('0')) +
         QLatin1Char('-') + QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
}

QString receiptDateTimeText(const QDateTime& at) {
  return receiptDateText(at) + QLatin1Char(' ') + at.toLocalTime().time().toString(QStringLiteral("HH:mm"));
}

bool receiptMatches(const ReceiptRow& row, const QString& query) {
  if (row.vendorName.toLower().contains(query)) return true;
  if (row.paymentStatus.toLower().contains(query)) return true;
  if (row.receiptNumber && QString::number(*row.receiptNumber).contains(query)) return true;
  if (row.invoiceNumber && row.invoiceNumber->toLower().contains(query)) return true;
  if (receiptDateText(row.receivedAt).contains(query)) return true;
  // A total of 1249.5 rounds to 1250, so typing "1250" finds the receipt by its total and "1249.5"
  // does not.
  return QString::number(std::llround(row.totalCost)).contains(query);
}

std::vector<ReceiptRow> receiptsMatching(const std::vector<ReceiptRow>& rows, const QString& search) {
  if (search.trimmed().isEmpty()) return rows;
  // Spaces stay in the query: "acme " finds the vendor "Acme Foods" but not one named just "Acme".
  const QString query = search.toLower();
  std::vector<ReceiptRow> out;
  for (const auto& r : rows)
    if (receiptMatches(r, query)) out.push_back(r);
  return out;
}

}  // namespace zanvo
