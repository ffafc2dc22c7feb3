#pragma once
// What every receiving writes the same way, product and restaurant alike: the shop's next
// stock receipt number (one sequence for both kinds), the `stock_receipts` row, a size's
// stock raised with its movement logged, and the vendor payable of an unpaid receiving.
#include "platform/db/LocalStore.h"

#include <QString>
#include <functional>

namespace zanvo {

// Highest receipt_number of the shop's stock receipts + 1 (1 for the first). Read on its
// own just before the write transaction; not reserved.
qint64 nextStockReceiptNumber(SqlExecutor& db, const QString& shopId);
// Its statement (one value: the shop), for the plan check.
QString nextStockReceiptNumberSql();

struct ReceiptHead {
  QString receiptId;
  QString shopId;
  QString vendorId;
  QString userId;
  qint64 number = 0;
  double total = 0;  // not rounded
  bool paid = false;
  QString now;       // every timestamp of the receiving
};

void insertStockReceipt(SqlExecutor& tx, const ReceiptHead& head);

// Adds `pieces` to the size (a NULL stock counts as 0), takes over the cost, and logs the
// 'receipt' movement for the item. Throws ReceivingRefusedError naming the line (`label`,
// asked only then) when the size row is gone.
void receiveSizeStock(SqlExecutor& tx, const ReceiptHead& head, const QString& variantId, const QString& itemId,
                      qint64 pieces, double unitCost, const std::function<QString()>& label);

// An unpaid receiving: the vendor's payable account (created at 0 when missing), one
// 'debit' of the total ("Receiving #<n>") and the balance raised by it. A paid one: nothing.
void postVendorPayable(SqlExecutor& tx, const ReceiptHead& head);

}  // namespace zanvo
