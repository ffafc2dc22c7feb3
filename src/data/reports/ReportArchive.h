#pragma once
// The archive of sales older than the synced window: whether a report range needs it, whether
// it is stored, and downloading it from the backend in pages of 1,000 rows into the local-only
// tables `archived_sales` and `archived_sale_items`, with the stored day spans in
// `archive_coverage`. Its size and clearing live with the settings
// (data/reports/ReportArchiveSizeQueries.h: archiveSizeProvider, clearReportArchive).
#include "data/saleshistory/ArchiveFetchWrites.h"
#include "data/reports/ReportArchiveSizeQueries.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace zanvo {

class BackendClient;
class LocalStore;

enum class ArchiveState { notNeeded, missing, ready };
// "ArchiveState.notNeeded", ...
QString archiveStateName(ArchiveState state);

// Rows stored so far by one download; both only grow.
struct ArchiveProgress {
  qint64 sales = 0;
  qint64 items = 0;
  bool operator==(const ArchiveProgress&) const = default;
};

// Asked by the caller (on the UI thread) to stop a download after the page in hand.
class ArchiveCancel {
public:
  void cancel() { requested_ = true; }
  bool requested() const { return requested_; }
private:
  bool requested_ = false;
};

// (syncWindowStart() lives in ArchiveFetchWrites.h: local midnight 88 days before today.)

// Whether a day before the synced window is asked for.
bool needsArchive(const QDateTime& date);
// For a range whose first day is `from`: notNeeded inside the window, else ready when one
// stored span covers `from` up to the window start, else missing. Null `db`: the process-wide
// store.
ArchiveState archiveStateFor(const QString& shopId, const QDateTime& from, LocalStore* db = nullptr);

// How a download ended: complete (its span recorded) or cancelled after a page (nothing
// recorded, so the range stays missing).
struct ArchiveResult {
  ArchiveProgress progress;
  bool cancelled = false;
};

// Downloads the shop's sales, then their lines, from the start of the local day of `from` up
// to the window start, page by page (1,000 rows), calling `onProgress` after each page and
// once more at the end; then records the span. A backend or database failure passes on: pages
// already written stay, no span is recorded. Null `client` / `db`: the process-wide ones.
QCoro::Task<ArchiveResult> fetchReportArchive(QDateTime from, QString shopId,
                                              std::function<void(const ArchiveProgress&)> onProgress = {},
                                              std::shared_ptr<ArchiveCancel> cancel = {},
                                              BackendClient* client = nullptr, LocalStore* db = nullptr);

// Internal, exposed for the tests: whether one stored span covers `from`..`to` (day keys of
// the local days; an empty span counts as covered), and recording a span, merged with the
// stored spans it overlaps or touches.
bool isArchiveCovered(LocalStore& db, const QString& shopId, const QDate& from, const QDate& to);
void recordArchiveCoverage(LocalStore& db, const QString& shopId, const QDate& from, const QDate& to);

}  // namespace zanvo
