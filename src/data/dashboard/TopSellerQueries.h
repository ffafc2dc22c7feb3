#pragma once
// The shop's best-selling sizes of today and the six local days before (at most 30, best first),
// read on the store's read worker.
#include "data/dashboard/TopSeller.h"
#include "data/shared/Store.h"
#include "platform/state/State.h"

#include <vector>

namespace zanvo {

// One argument: the shop id.
QString topSellersSql();

extern const state::StreamProvider<std::vector<TopSeller>> topSellersProvider;

}  // namespace zanvo
