#pragma once
// The printed receipt of a sale or a refund, built from what the database holds for it.
#include "core/printing/ReceiptDoc.h"
#include "data/saleshistory/SaleDetail.h"
#include "data/settings/ShopSettings.h"

#include <optional>

namespace zanvo {

// The subtotal as printed: each deal block's and each plain line's total rounded to whole
// rupees, added up, so "Subtotal" always equals the amounts printed above it.
double printedSubtotal(const SaleDetail& detail);

// What the customer saved on deals (the sum of the deal blocks' savings).
double dealSavings(const SaleDetail& detail);

// The receipt of a sale or refund. `printCount` is how many copies were printed before this
// one: 0 prints "ORIGINAL", more prints "DUPLICATE" with the reprint number.
ReceiptDoc buildSaleReceiptDoc(const SaleDetail& detail, const std::optional<ShopSettings>& settings, int printCount);

}  // namespace zanvo
