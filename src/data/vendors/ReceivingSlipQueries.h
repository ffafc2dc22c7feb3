#pragma once
// One stock receipt as the receiving slip shows it: its header (with the vendor's name, an
// archived vendor included) and its lines, raw items and product lines alike, live.
#include "core/vendors/ReceivingSlip.h"
#include "platform/state/State.h"

#include <optional>
#include <vector>

namespace zanvo {

extern const state::Family<QString, state::StreamProvider<std::optional<SlipHeader>>> receivingSlipHeaderProvider;
extern const state::Family<QString, state::StreamProvider<std::vector<SlipItem>>> receivingSlipItemsProvider;

}  // namespace zanvo
