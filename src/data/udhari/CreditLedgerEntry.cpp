/*
 * Turns one row of the ledger query into an entry; `balanceAfter` stays 0 until
 * `withRunningBalances()` fills it in.
 */
#include "data/udhari/CreditLedgerEntry.h"

#include "data/shared/Store.h"

namespace zanvo {

CreditLedgerEntry CreditLedgerEntry::fromRow(const Row& row) {
  CreditLedgerEntry e;
  e.id = rowread::requireText(row, QStringLiteral("id"));
  e.transactionType = row.text(QStringLiteral("transaction_type"));
  e.amount = rowread::optReal(row, QStringLiteral("amount")).value_or(0);
  e.paymentMethod = rowread::optText(row, QStringLiteral("payment_method"));
  e.description = rowread::optText(row, QStringLiteral("description"));
  auto at = rowread::optDateTime(row, QStringLiteral("occurred_at"));
  // With the reading time as fallback, an entry without a usable date counts as new and passes the
  // date ranges.
  e.occurredAt = at ? at->toUTC() : QDateTime::currentDateTimeUtc();
  e.receiptNumber = rowread::optInt(row, QStringLiteral("receipt_number"));
  e.saleId = rowread::optText(row, QStringLiteral("sale_id"));
  // The column comes from a joined sale, so it is NULL for a movement without one; that reads as
  // no refund.
  e.ofRefund = rowread::optInt(row, QStringLiteral("sale_is_return")).value_or(0) == 1;
  e.refundedReceiptNumber = rowread::optInt(row, QStringLiteral("refunded_receipt_number"));
  return e;
}

}  // namespace zanvo
