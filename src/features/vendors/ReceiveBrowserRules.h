#pragma once
// The receiving browser's rules: which linked products a search keeps (a piece of the name or
// the brand, any letter case) and the stock line of a card.
#include "data/stock/Product.h"
#include "data/stock/ProductVariant.h"

#include <vector>

namespace zanvo::features::vendors {

bool receiveBrowserMatches(const Product& product, const QString& query);
std::vector<Product> receiveBrowserFilter(const std::vector<Product>& products, const QString& query);
// Sizes: the sum of their stock + " in stock". Weighed: "750 g", "1.5 kg", "2 kg" (litre:
// "750 ml", "1.5 L"); whole units: "6 pc".
QString receiveStockText(const Product& product, const std::vector<ProductVariant>& sizes);
// A linked product's tile is low: weighed, with a threshold and stock (none as 0) at or below
// it; in sizes, with at least one size and every size at or below its threshold (5 unset).
bool linkedProductLow(const Product& product, const std::vector<ProductVariant>& sizes);

}  // namespace zanvo::features::vendors
