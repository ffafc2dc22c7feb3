#pragma once
// Completing a restaurant or bakery receiving: raw items (in their own unit, fractions
// allowed) and product sizes (whole pieces) from one vendor as one numbered stock receipt,
// in one write transaction: the receipt, every raw line (stock raised, latest unit cost
// taken over, no movement), every size line (stock and cost, one movement), and for an
// unpaid receiving the vendor payable. Shares numbering and posting with ReceiveService.
//
// Failures (nothing written; the caller keeps its lines):
// - InvalidStateError "Nothing to receive" / "No active session" (current language),
//   before any SQL;
// - ReceivingRefusedError when a raw item or size row is gone;
// - any error of the local database.
#include "data/stock/ProductVariant.h"
#include "data/vendors/RawItem.h"
#include "data/vendors/ReceiveService.h"

#include <vector>

namespace zanvo {

struct ProductReceiveLine {
  ProductVariant variant;
  QString label;  // shown in the screen's list; never written
  qint64 quantity = 0;
  double unitCost = 0;
  double amount() const { return double(quantity) * unitCost; }
  bool operator==(const ProductReceiveLine&) const = default;
};

struct RawReceiveLine {
  RawItem rawItem;
  double quantity = 0;  // in the raw item's unit
  double unitCost = 0;
  double amount() const { return quantity * unitCost; }
  bool operator==(const RawReceiveLine&) const = default;
};

// The raw lines' amounts summed, plus the product lines' amounts summed; not rounded.
double restaurantReceivingTotal(const std::vector<ProductReceiveLine>& products, const std::vector<RawReceiveLine>& raw);

CompletedReceiving recordRestaurantReceiving(LocalStore& db, const ReceivingActor& actor, bool paid,
                                             const std::vector<ProductReceiveLine>& products,
                                             const std::vector<RawReceiveLine>& raw, const QString& vendorId);

class RestaurantReceiveService {
public:
  explicit RestaurantReceiveService(state::ProviderContainer* container = nullptr) : container_(container) {}
  // The receipt number of the new receipt.
  qint64 complete(bool paid, const std::vector<ProductReceiveLine>& products, const std::vector<RawReceiveLine>& raw,
                  const QString& vendorId) const;

private:
  state::ProviderContainer* container_;
};

extern const state::Provider<RestaurantReceiveService> restaurantReceiveServiceProvider;

}  // namespace zanvo
