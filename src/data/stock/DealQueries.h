#pragma once
// Deals (sizes sold together at one price) and their components.
#include "data/stock/Deal.h"
#include "platform/state/State.h"

#include <optional>
#include <vector>

namespace zanvo {

// Live, active deals of the shop by lower-case name; empty without a shop.
extern const state::StreamProvider<std::vector<Deal>> dealsProvider;
// A deal's components (items whose size and product rows exist), by lower-case product name.
extern const state::Family<QString, state::StreamProvider<std::vector<DealComponent>>> dealComponentsProvider;

// Creates (no id) or updates a deal and replaces all its items, in one transaction.
// Returns the deal's id.
QString saveDeal(const std::optional<QString>& dealId, const std::vector<DealItemInput>& items, const QString& name,
                 const QString& shopId, double price);
void softDeleteDeal(const QString& dealId);

}  // namespace zanvo
