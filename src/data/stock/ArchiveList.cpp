/*
 * Filters archived products by a typed search and picks how many card columns fit; both functions
 * work from their arguments alone and keep no state.
 */
#include "data/stock/ArchiveList.h"

namespace zanvo {

std::vector<ArchivedRow> archivedMatching(const std::vector<ArchivedRow>& rows, const QString& search) {
  const QString q = search.trimmed().toLower();
  if (q.isEmpty()) return rows;
  std::vector<ArchivedRow> out;
  for (const auto& r : rows)
    if (r.name.toLower().contains(q) || r.detail.value_or(QString()).toLower().contains(q)) out.push_back(r);
  return out;
}

int archiveColumns(int width) {
  if (width >= 1300) return 4;
  if (width >= 980) return 3;
  if (width >= 640) return 2;
  return 1;
}

}  // namespace zanvo
