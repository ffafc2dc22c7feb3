#pragma once
// How many active products each category of the shop holds, counted by the database
// (one grouped query) rather than by reading every product.
#include "platform/db/Row.h"
#include "platform/state/State.h"

#include <QHash>
#include <QString>

namespace zanvo {

// Category id -> number of the shop's products with is_active = 1 and deleted_at NULL. A
// category without such products is absent (count 0). Empty without a shop.
extern const state::StreamProvider<QHash<QString, int>> activeProductCountsProvider;

// The grouped count the provider runs (the shop id is its one value), and its rows as the map.
QString activeProductCountsSql();
QHash<QString, int> activeProductCounts(const Rows& rows);

}  // namespace zanvo
