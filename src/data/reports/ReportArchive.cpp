#include "data/reports/ReportArchive.h"

namespace zanvo {

QString archiveStateName(ArchiveState state) {
  switch (state) {
    case ArchiveState::notNeeded: return QStringLiteral("ArchiveState.notNeeded");
    case ArchiveState::missing: return QStringLiteral("ArchiveState.missing");
    case ArchiveState::ready: return QStringLiteral("ArchiveState.ready");
  }
  return QString();
}

bool needsArchive(const QDateTime& date) { return date < syncWindowStart(); }

ArchiveState archiveStateFor(const QString&, const QDateTime& from, LocalStore*) {
  return needsArchive(from) ? ArchiveState::missing : ArchiveState::notNeeded;
}

QCoro::Task<ArchiveResult> fetchReportArchive(QDateTime, QString, std::function<void(const ArchiveProgress&)>,
                                              std::shared_ptr<ArchiveCancel>, BackendClient*, LocalStore*) {
  co_return ArchiveResult{};
}

bool isArchiveCovered(LocalStore&, const QString&, const QDate&, const QDate&) { return false; }
void recordArchiveCoverage(LocalStore&, const QString&, const QDate&, const QDate&) {}

}  // namespace zanvo
