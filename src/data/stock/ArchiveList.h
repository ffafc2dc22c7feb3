#pragma once
// What the archive screen shows of the removed products: the rows a search keeps and the
// number of card columns a width holds.
#include "data/stock/CatalogueQueries.h"

#include <vector>

namespace zanvo {

// Rows whose lower-cased name or brand holds the trimmed, lower-cased search; all rows for a
// blank one. The order stays.
std::vector<ArchivedRow> archivedMatching(const std::vector<ArchivedRow>& rows, const QString& search);

// 1 column under 640 px, 2 under 980, 3 under 1300, then 4.
int archiveColumns(int width);

}  // namespace zanvo
