/*
 * Creates a product during a receiving and links it to the vendor. The input is checked first,
 * then one transaction writes either a single weighed product row or a product row plus its one
 * size, and the link follows once that transaction is done. Stock starts at 0 in both cases,
 * because the goods are counted in by the receiving itself.
 */
#include "data/vendors/QuickAddProduct.h"

#include "core/vendors/ReceivingEntry.h"
#include "data/vendors/VendorQueries.h"
#include "data/shared/Clock.h"
#include "platform/errors/Errors.h"

namespace zanvo {

QString quickAddProduct(const QuickAddInput& in, const QString& shopId, const QString& vendorId, LocalStore& db) {
  // The sheet checks first; this guard keeps a bad call from writing a half-formed product.
  if (quickAddRefusal(in, !shopId.isEmpty())) throw InvalidStateError(QStringLiteral("Product input refused"));
  const QString productId = newId();
  const QString now = nowTimestamp();
  // Dereferenced without a check of its own: this relies on the guard above having refused a price
  // that does not parse.
  const double sell = *parseTypedDecimal(in.sell);
  const QString name = in.name.trimmed();
  db.writeTransaction([&](SqlExecutor& tx) {
    if (in.weighed) {
      // A unit outside the known list is stored as "kg" instead of failing the save.
      const QString unit = quickAddUnits().contains(in.unit) ? in.unit : QStringLiteral("kg");
      tx.execute(QStringLiteral("INSERT INTO products (id, shop_id, category_id, name, is_weighed, weighed_unit, "
                                "current_rate_per_unit, current_stock_grams, low_stock_threshold_grams, is_active, "
                                "created_at, updated_at) VALUES (?, ?, ?, ?, 1, ?, ?, 0, 1000, 1, ?, ?)"),
                 {productId, shopId, *in.categoryId, name, unit, sell, now, now});
      // Leaves only the transaction callback; the vendor link below still runs for a weighed
      // product.
      return;
    }
    tx.execute(QStringLiteral("INSERT INTO products (id, shop_id, category_id, name, is_weighed, weighed_unit, "
                              "current_rate_per_unit, current_stock_grams, low_stock_threshold_grams, is_active, "
                              "created_at, updated_at) VALUES (?, ?, ?, ?, 0, NULL, NULL, NULL, NULL, 1, ?, ?)"),
               {productId, shopId, *in.categoryId, name, now, now});
    // No cost is stored as NULL, which keeps "unknown" apart from a cost of 0.
    const auto cost = quickAddCost(in);
    tx.execute(QStringLiteral("INSERT INTO product_variants (id, shop_id, product_id, size_label, selling_price, "
                              "cost_price, stock_quantity, low_stock_threshold, display_order, is_active, created_at, "
                              "updated_at) VALUES (?, ?, ?, ?, ?, ?, 0, 5, 0, 1, ?, ?)"),
               {newId(), shopId, productId, quickAddSizeLabel(in), sell, cost ? QVariant(*cost) : QVariant(), now, now});
  });
  linkProductToVendor(productId, shopId, vendorId, db);
  return productId;
}

}  // namespace zanvo
