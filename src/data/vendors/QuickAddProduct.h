#pragma once
// Creating a product while receiving: the product (with its one size, or sold by weight) in
// one write transaction, then its link to the vendor whose receiving is open.
#include "core/vendors/QuickAddProduct.h"
#include "data/shared/Store.h"

namespace zanvo {

// Writes the product and returns its id. The input must have passed quickAddRefusal; the link
// is written after the commit, so a failed link leaves the product in the catalogue.
QString quickAddProduct(const QuickAddInput& in, const QString& shopId, const QString& vendorId,
                        LocalStore& db = localStore());

}  // namespace zanvo
