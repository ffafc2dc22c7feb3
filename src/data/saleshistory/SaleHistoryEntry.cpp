/*
 * Turns one result row of the sales history statement into a list entry, giving columns that may
 * be empty a default or leaving them unset.
 */
#include "data/saleshistory/SaleHistoryEntry.h"

#include "data/shared/Store.h"
#include "data/shared/Clock.h"

namespace zanvo {

using namespace rowread;

SaleHistoryEntry SaleHistoryEntry::fromRow(const Row& row) {
  SaleHistoryEntry e;
  e.id = requireText(row, QStringLiteral("id"));
  e.receiptNumber = int(optInt(row, QStringLiteral("receipt_number")).value_or(0));
  e.totalAmount = optReal(row, QStringLiteral("total_amount")).value_or(0);
  e.paymentMethod = optText(row, QStringLiteral("payment_method")).value_or(QStringLiteral("cash"));
  e.soldAt = optDateTime(row, QStringLiteral("sold_at")).value_or(clock().now());
  // An absent value compares unequal to 1, so a row without the flag counts as a sale.
  e.isReturn = optInt(row, QStringLiteral("is_return")) == 1;
  e.refundedAt = optDateTime(row, QStringLiteral("refunded_at"));
  e.hasRefund = optInt(row, QStringLiteral("has_refund")).value_or(0) != 0;
  // Stays unset when the row names no original sale or the join found none.
  if (auto n = optInt(row, QStringLiteral("original_receipt_number"))) e.originalReceiptNumber = int(*n);
  e.customerName = optText(row, QStringLiteral("customer_name"));
  e.salespersonName = optText(row, QStringLiteral("salesperson_name"));
  e.udhariCredit = optReal(row, QStringLiteral("udhari_credit"));
  return e;
}

}  // namespace zanvo
