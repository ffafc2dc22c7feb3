#include "data/shared/ReceiptNumbers.h"

namespace zanvo {

qint64 nextReceiptNumber(SqlExecutor& db, const QString& shopId) {
  // Older sales may live only in the archive; their numbers are taken on the server too.
  const Row r = db.get(QStringLiteral("SELECT COALESCE(MAX(n), 0) + 1 AS next FROM ("
                                      "SELECT MAX(receipt_number) AS n FROM sales WHERE shop_id = ? "
                                      "UNION ALL SELECT MAX(receipt_number) FROM archived_sales WHERE shop_id = ?)"),
                       {shopId, shopId});
  return r.integer(QStringLiteral("next"), 1);
}

}  // namespace zanvo
