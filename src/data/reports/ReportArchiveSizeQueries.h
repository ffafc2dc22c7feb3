#pragma once
// The size of the local report archive (old sales downloaded for reports) and clearing it.
// The settings screen shows the count and offers to free the space.
#include "platform/state/State.h"

#include <QString>

namespace zanvo {

// Rows of `archived_sales` plus rows of `archived_sale_items` of one shop, live. Members stay
// for the whole run once made.
extern const state::Family<QString, state::StreamProvider<qint64>> archiveSizeProvider;

// Deletes the shop's archived lines, sales and stored day spans in one write transaction;
// other shops' rows stay. Database failures pass on.
void clearReportArchive(const QString& shopId);

}  // namespace zanvo
