/*
 * Holds the writes shared by receivings: the receipt row, the stock increase of a size with its
 * movement, and the vendor's debt. The caller reads the next number first, puts it in a
 * ReceiptHead, and passes that same head with its open transaction to each step. The steps begin
 * no transaction themselves, so they stand or fall with the caller's.
 */
#include "data/vendors/ReceiptPosting.h"

#include "core/vendors/ReceivingRefusal.h"
#include "data/udhari/UdhariLedgerQueries.h"
#include "data/shared/Store.h"
#include "i18n/Strings.h"

namespace zanvo {

QString nextStockReceiptNumberSql() {
  return QStringLiteral("SELECT COALESCE(MAX(receipt_number), 0) + 1 AS next FROM stock_receipts WHERE shop_id = ?");
}

// Gaps are not filled: receipts 1, 2 and 5 give 6. MAX without grouping yields a row even for a
// shop with no receipts, where COALESCE turns NULL into 0 and the result is 1.
qint64 nextStockReceiptNumber(SqlExecutor& db, const QString& shopId) {
  auto row = db.getOptional(nextStockReceiptNumberSql(), {shopId});
  if (!row) return 1;
  const QVariant v = row->value(QStringLiteral("next"));
  return v.isNull() ? 1 : v.toLongLong();
}

// Payment is all or nothing. A total of 450 is stored as 'paid', 450 and 'cash', or as 'unpaid', 0
// and a NULL method.
void insertStockReceipt(SqlExecutor& tx, const ReceiptHead& h) {
  tx.execute(QStringLiteral("INSERT INTO stock_receipts (id, shop_id, vendor_id, received_by_user_id, received_at, "
                            "total_cost, payment_status, amount_paid, payment_method, receipt_number, created_at, "
                            "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {h.receiptId, h.shopId, h.vendorId, h.userId, h.now, h.total,
              h.paid ? QStringLiteral("paid") : QStringLiteral("unpaid"), h.paid ? h.total : 0.0,
              h.paid ? QVariant(QStringLiteral("cash")) : QVariant(), h.number, h.now, h.now});
}

void receiveSizeStock(SqlExecutor& tx, const ReceiptHead& h, const QString& variantId, const QString& itemId,
                      qint64 pieces, double unitCost, const std::function<QString()>& label) {
  // COALESCE: a synced size may carry no stock; NULL + n would stay NULL and lose the goods.
  tx.execute(QStringLiteral("UPDATE product_variants SET stock_quantity = COALESCE(stock_quantity, 0) + ?, "
                            "cost_price = ?, updated_at = ? WHERE id = ?"),
             {pieces, unitCost, h.now, variantId});
  // Read back after the update, so the logged balance includes this line: stock 5 plus 12 pieces
  // logs a delta of 12 and a balance of 17. A missing size shows up only here, because an UPDATE
  // that matches no row is not an error.
  auto row = tx.getOptional(QStringLiteral("SELECT stock_quantity FROM product_variants WHERE id = ?"), {variantId});
  if (!row) throw ReceivingRefusedError(t().vendors.itemGone({.name = label()}));
  const QVariant balance = row->value(QStringLiteral("stock_quantity"));
  tx.execute(QStringLiteral("INSERT INTO stock_movements (id, shop_id, product_id, product_variant_id, movement_type, "
                            "quantity_delta, balance_after, reference_table, reference_id, unit_cost_snapshot, "
                            "recorded_by_user_id, occurred_at, created_at) "
                            "VALUES (?, ?, NULL, ?, 'receipt', ?, ?, 'stock_receipt_items', ?, ?, ?, ?, ?)"),
             {newId(), h.shopId, variantId, pieces, balance.isNull() ? 0 : balance.toLongLong(), itemId, unitCost,
              h.userId, h.now, h.now});
}

void postVendorPayable(SqlExecutor& tx, const ReceiptHead& h) {
  if (h.paid) return;
  // The account lookup shares the transaction with the ledger entry, so a newly created account
  // and its first debit are written together. The receipt id ties the entry to this receiving.
  const QString account = findOrCreateCreditAccount(tx, h.shopId, QStringLiteral("vendor"), h.vendorId, h.now);
  writeLedgerMovement(tx,
                      LedgerMovement{h.shopId, account, QStringLiteral("debit"), h.total, std::nullopt, h.receiptId,
                                     std::nullopt, QStringLiteral("Receiving #") + QString::number(h.number), h.userId},
                      h.now);
}

}  // namespace zanvo
