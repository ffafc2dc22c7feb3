// The two reads a large shop's receiving side repeats: the next slip number and each vendor's
// latest receipt for the vendor list. Both come from a device-only index of stock_receipts
// alone; without them every receiving and every list delivery read all of the shop's receipts.
#include "data/vendors/VendorQueries.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "data/vendors/ReceiptPosting.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

TEST(ReceivingPlan, SlipNumberAndLatestReceiptsReadOnlyTheirIndex) {
  QTemporaryDir dir;
  auto db = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  const QString shop = QStringLiteral("s1");
  struct Case {
    const char* what;
    QString sql;
    SqlArgs args;
    QString expected;
  };
  const Case cases[] = {
      {"next slip number", nextStockReceiptNumberSql(), {shop},
       "SEARCH stock_receipts USING COVERING INDEX stock_receipts_shop_id_receipt_number (shop_id=?)"},
      {"vendor list", recentVendorsSql(), {shop, shop},
       "SEARCH stock_receipts USING COVERING INDEX stock_receipts_shop_id_vendor_id_received_at (shop_id=?)"},
  };
  for (const Case& c : cases) {
    QStringList steps;
    for (const Row& r : db->getAll(QStringLiteral("EXPLAIN QUERY PLAN ") + c.sql, c.args)) steps << r.text("detail");
    const QString plan = steps.join(" | ");
    EXPECT_TRUE(plan.contains(c.expected)) << c.what << ": " << plan.toStdString();
    EXPECT_FALSE(plan.contains("SCAN stock_receipts")) << c.what << ": " << plan.toStdString();
  }
}
