#pragma once
// Months of trading for the demo shop, so the reports have something to show: sales of every
// payment method, a few refunds, weighed goods, a deal, lines without a cost price and the
// shop's expenses, ending today.
#include "Store.h"

namespace zanvo::ls {

// Writes `days` days of history (today included) for the shop; the same every time for the
// same day it is run.
void loadDemoHistory(Store& store, const QString& shopId, int days);

}  // namespace zanvo::ls
