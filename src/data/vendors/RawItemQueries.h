#pragma once
// Raw items: consumables bought and used up, with stock, unit cost and a low-stock level.
#include "data/vendors/RawItem.h"
#include "platform/state/State.h"

#include <optional>
#include <vector>

namespace zanvo {

// Live raw items of the shop (inactive ones too) by lower-case name; empty without a shop.
extern const state::StreamProvider<std::vector<RawItem>> rawItemsProvider;

struct RawItemOptions {
  std::optional<QString> id;            // set: update that item
  std::optional<double> openingStock{};  // new items only
  std::optional<double> unitCost{};      // none: 0 for a new item, unchanged on update
};

// Creates or updates a raw item (one statement); returns its id.
QString saveRawItem(const QString& name, const QString& shopId, const QString& unit, double lowStockThreshold,
                    const RawItemOptions& options = {});
void softDeleteRawItem(const QString& rawItemId);

}  // namespace zanvo
