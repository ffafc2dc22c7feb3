#pragma once
// Who supplies each product of the shop, read in one live query (the link sheet shows, under
// every product, the other vendors it is bought from).
#include "platform/state/State.h"

#include <QHash>
#include <QList>
#include <QString>

namespace zanvo {

struct ProductSupplier {
  QString vendorId;
  QString name;
  bool operator==(const ProductSupplier&) const = default;
};

struct ProductSuppliers {
  // Product id -> its live vendors, by lower-case name.
  QHash<QString, QList<ProductSupplier>> byProduct;
  bool operator==(const ProductSuppliers&) const = default;
};

extern const state::StreamProvider<ProductSuppliers> productSuppliersProvider;

// The names of the product's vendors other than `vendorId`, joined by ", "; empty when none.
QString otherSuppliersText(const ProductSuppliers& suppliers, const QString& productId, const QString& vendorId);

}  // namespace zanvo
