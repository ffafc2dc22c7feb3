/*
 * Counts a shop's active products per category in the database and turns the rows into a map by
 * category id. The provider hands the statement and the row mapper to shopQuery.
 */
#include "data/settings/CategoryCountQueries.h"

#include "data/shared/Session.h"
#include "data/shared/Store.h"

namespace zanvo {

using namespace state;

QString activeProductCountsSql() {
  return QStringLiteral("SELECT category_id, COUNT(*) AS n FROM products WHERE shop_id = ? AND is_active = 1 "
                        "AND deleted_at IS NULL GROUP BY category_id");
}

QHash<QString, int> activeProductCounts(const Rows& rows) {
  QHash<QString, int> out;
  out.reserve(int(rows.size()));
  for (const auto& r : rows) {
    // Products with no category form one group whose category_id is NULL; it has no key and is
    // skipped.
    const auto id = r.textOrNull(QStringLiteral("category_id"));
    if (id) out.insert(*id, int(r.integer(QStringLiteral("n"), 0)));
  }
  return out;
}

const StreamProvider<QHash<QString, int>> activeProductCountsProvider{
    "activeProductCountsProvider", [](Ref& ref, StreamSink<QHash<QString, int>> sink) {
      shopQuery<QHash<QString, int>>(
          ref, sink, {}, [](const QString& shop) { return SqlStatement{activeProductCountsSql(), {shop}}; },
          &activeProductCounts);
    }};

}  // namespace zanvo
