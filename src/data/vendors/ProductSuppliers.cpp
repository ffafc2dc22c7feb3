/*
 * Keeps a live map from each product to its vendors and turns one product's entry into display
 * text. The query gives one row per product-vendor link, and the mapper groups the rows by product
 * in the order they arrive, so the SQL decides the order of each list.
 */
#include "data/vendors/ProductSuppliers.h"

#include "data/shared/Session.h"
#include "data/shared/Store.h"

namespace zanvo {

const state::StreamProvider<ProductSuppliers> productSuppliersProvider{
    "productSuppliersProvider", [](state::Ref& ref, state::StreamSink<ProductSuppliers> sink) {
      shopQuery<ProductSuppliers>(
          ref, sink, ProductSuppliers{},
          [](const QString& shop) {
            // The mapper depends on this order: rows of one vendor for one product come next to
            // each other, so comparing with the last entry finds repeats. The id separates two
            // vendors with the same name.
            return SqlStatement{QStringLiteral("SELECT pv.product_id, v.id AS vendor_id, v.name FROM product_vendors pv "
                                               "JOIN vendors v ON v.id = pv.vendor_id "
                                               "WHERE pv.shop_id = ? AND v.deleted_at IS NULL "
                                               "ORDER BY lower(v.name) ASC, v.id ASC"),
                                {shop}};
          },
          [](const Rows& rows) {
            ProductSuppliers out;
            for (const Row& r : rows) {
              auto& list = out.byProduct[r.text(QStringLiteral("product_id"))];
              const QString vendorId = r.text(QStringLiteral("vendor_id"));
              // Two link rows of one pair (made on two devices before the shared id) name the vendor once.
              if (!list.isEmpty() && list.back().vendorId == vendorId) continue;
              list.push_back({vendorId, r.text(QStringLiteral("name"))});
            }
            return out;
          });
    }};

QString otherSuppliersText(const ProductSuppliers& suppliers, const QString& productId, const QString& vendorId) {
  QStringList names;
  // An unknown product gives an empty list here, and so an empty text.
  for (const auto& s : suppliers.byProduct.value(productId))
    if (s.vendorId != vendorId) names << s.name;
  return names.join(QStringLiteral(", "));
}

}  // namespace zanvo
