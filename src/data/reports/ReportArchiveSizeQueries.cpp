/*
 * Counts a shop's archived rows with a live query and empties its archive in one transaction.
 */
#include "data/reports/ReportArchiveSizeQueries.h"

#include "data/shared/Store.h"

namespace zanvo {

using namespace state;

const Family<QString, StreamProvider<qint64>> archiveSizeProvider{
    "archiveSizeProvider", [](const QString& shopId) {
      return StreamProvider<qint64>{
          "archiveSizeProvider",
          [shopId](Ref& ref, StreamSink<qint64> sink) {
            // The numbered parameter ?1 is used in both counts, so the shop is bound once.
            liveQuery<qint64>(ref, sink,
                              QStringLiteral("SELECT (SELECT COUNT(*) FROM archived_sales WHERE shop_id = ?1) + "
                                             "(SELECT COUNT(*) FROM archived_sale_items WHERE shop_id = ?1) AS n"),
                              {shopId}, [](const Rows& rows) -> qint64 {
                                return rows.empty() ? 0 : rows.front().integer(QStringLiteral("n"), 0);
                              });
          },
          keepAlive};
    }};

void clearReportArchive(const QString& shopId) {
  localStore().writeTransaction([&](SqlExecutor& tx) {
    tx.execute(QStringLiteral("DELETE FROM archived_sale_items WHERE shop_id = ?"), {shopId});
    tx.execute(QStringLiteral("DELETE FROM archived_sales WHERE shop_id = ?"), {shopId});
    // The spans must go together with the rows: a span left behind would make the emptied range
    // count as covered, and reports would show it without its sales.
    tx.execute(QStringLiteral("DELETE FROM archive_coverage WHERE shop_id = ?"), {shopId});
  });
}

}  // namespace zanvo
