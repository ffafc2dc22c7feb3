/*
 * Copies a shop's sales from before the synced window into local archive tables and keeps a record
 * of which day spans are complete. A download fetches all pages of sales, then all pages of sale
 * lines, and only then records its span. The state check reads nothing but those spans, never the
 * archived rows themselves, so a span must not be recorded before its rows are stored. A span must
 * reach the current window start to count, and that start moves forward with the calendar.
 */
#include "data/reports/ReportArchive.h"

#include "core/periods/ReportPeriods.h"
#include "data/shared/Clock.h"
#include "data/shared/Store.h"
#include "platform/backend/BackendClient.h"

namespace zanvo {

namespace {

// Also the test for the last page: a shorter page ends the download, so the backend must be
// willing to return this many rows at once.
constexpr int kPageSize = 1000;

// One table's rows between the bounds, page by page into its archive table. Returns false
// when the caller cancelled after a page.
QCoro::Task<bool> downloadPages(BackendClient& api, LocalStore& db, QString table, QString archiveTable,
                                QString dateColumn, QString shopId, QString lower, QString upper,
                                std::function<void(qint64)> pageDone, std::shared_ptr<ArchiveCancel> cancel) {
  // With 2,300 rows the offsets are 0, 1000 and 2000, and the third page ends the loop with 300
  // rows. With exactly 2,000 the third page is empty and ends it.
  for (int offset = 0;; offset += kPageSize) {
    Query q;
    // The lower bound is included and the upper is not. The fixed order by id makes each offset
    // cut the same sequence; without it pages could repeat or skip rows.
    q.eq(QStringLiteral("shop_id"), shopId)
        .where(dateColumn, QStringLiteral("gte"), lower)
        .where(dateColumn, QStringLiteral("lt"), upper)
        .orderBy(QStringLiteral("id.desc.nullslast"))
        .offsetBy(offset)
        .limitTo(kPageSize);
    const QJsonArray page = co_await api.select(table, q);
    if (page.isEmpty()) co_return true;
    storeBackendRows(db, archiveTable, page);
    pageDone(page.size());
    // Checked after the page is stored and reported but before the short-page test, so a cancel
    // during a short last page still counts as cancelled.
    if (cancel && cancel->requested()) co_return false;
    if (page.size() < kPageSize) co_return true;
  }
}

}  // namespace

QString archiveStateName(ArchiveState state) {
  switch (state) {
    case ArchiveState::notNeeded: return QStringLiteral("ArchiveState.notNeeded");
    case ArchiveState::missing: return QStringLiteral("ArchiveState.missing");
    case ArchiveState::ready: return QStringLiteral("ArchiveState.ready");
  }
  return QString();
}

// The window start itself is still inside the window and needs no archive.
bool needsArchive(const QDateTime& date) { return date < syncWindowStart(); }

ArchiveState archiveStateFor(const QString& shopId, const QDateTime& from, LocalStore* db) {
  if (!needsArchive(from)) return ArchiveState::notNeeded;
  LocalStore& store = db ? *db : localStore();
  return isArchiveCovered(store, shopId, from.toLocalTime().date(), syncWindowStart().date()) ? ArchiveState::ready
                                                                                               : ArchiveState::missing;
}

bool isArchiveCovered(LocalStore& db, const QString& shopId, const QDate& from, const QDate& to) {
  if (from >= to) return true;
  // One stored span must hold the whole range: two spans meeting only together may have a
  // day between them that was never downloaded.
  return db
      .getOptional(QStringLiteral("SELECT 1 AS hit FROM archive_coverage WHERE shop_id = ? AND from_day <= ? "
                                  "AND to_day >= ? LIMIT 1"),
                   {shopId, ymd(from), ymd(to)})
      .has_value();
}

void recordArchiveCoverage(LocalStore& db, const QString& shopId, const QDate& from, const QDate& to) {
  const QString f = ymd(from);
  const QString t = ymd(to);
  db.writeTransaction([&](SqlExecutor& tx) {
    // Spans that overlap the new one or share a day with it become one.
    const QString where = QStringLiteral(" FROM archive_coverage WHERE shop_id = ? AND from_day <= ? AND to_day >= ?");
    // Days are compared as text here and in the SQL, so ymd must give keys that sort in date
    // order.
    QString low = f, high = t;
    // Stored days 1 to 10 and a new span 10 to 20 become 1 to 20, while a stored 1 to 8 stays
    // apart. One pass is enough as long as the stored spans do not touch each other, which merging
    // here preserves.
    for (const Row& r : tx.getAll(QStringLiteral("SELECT from_day, to_day") + where, {shopId, t, f})) {
      low = std::min(low, r.text(QStringLiteral("from_day")));
      high = std::max(high, r.text(QStringLiteral("to_day")));
    }
    tx.execute(QStringLiteral("DELETE") + where, {shopId, t, f});
    tx.execute(QStringLiteral("INSERT OR REPLACE INTO archive_coverage (id, shop_id, from_day, to_day, fetched_at) "
                              "VALUES (?, ?, ?, ?, ?)"),
               {shopId + QLatin1Char(':') + low + QLatin1Char(':') + high, shopId, low, high, nowTimestamp()});
  });
}

// The arguments are taken by value because the coroutine goes on after the caller's temporaries
// are gone. A client or store passed in must outlive the download.
QCoro::Task<ArchiveResult> fetchReportArchive(QDateTime from, QString shopId,
                                              std::function<void(const ArchiveProgress&)> onProgress,
                                              std::shared_ptr<ArchiveCancel> cancel, BackendClient* client,
                                              LocalStore* db) {
  BackendClient& api = client ? *client : backend();
  LocalStore& store = db ? *db : localStore();
  const QDate firstDay = from.toLocalTime().date();
  // Read once, so a download that runs past midnight records only the days it asked for.
  const QDate windowDay = syncWindowStart().date();
  ArchiveResult result;
  if (firstDay >= windowDay) co_return result;  // nothing older than the window was asked for
  // Both bounds are local midnights turned into UTC, so whole local days are fetched.
  const QString lower = isoTimestamp(localMidnight(firstDay).toUTC());
  const QString upper = isoTimestamp(localMidnight(windowDay).toUTC());
  auto report = [&] {
    if (onProgress) onProgress(result.progress);
  };

  const bool salesDone = co_await downloadPages(
      api, store, QStringLiteral("sales"), QStringLiteral("archived_sales"), QStringLiteral("sold_at"), shopId, lower,
      upper,
      [&](qint64 n) {
        result.progress.sales += n;
        report();
      },
      cancel);
  if (!salesDone) {
    result.cancelled = true;
    co_return result;
  }
  const bool itemsDone = co_await downloadPages(
      api, store, QStringLiteral("sale_items"), QStringLiteral("archived_sale_items"), QStringLiteral("created_at"),
      shopId, lower, upper,
      [&](qint64 n) {
        result.progress.items += n;
        report();
      },
      cancel);
  if (!itemsDone) {
    result.cancelled = true;
    co_return result;
  }
  // Reached only when both tables are complete. Recorded any earlier, a cancelled or failed
  // download would be reported as ready with rows absent.
  recordArchiveCoverage(store, shopId, firstDay, windowDay);
  // Gives the caller one call even when no rows were found.
  report();
  co_return result;
}

}  // namespace zanvo
