/*
 * Passes sync failures to crash reporting and first shows them to the sink, if one is set. The
 * sink starts empty, and calling an empty std::function would throw, hence the test before each
 * call.
 */
#include "data/sync/SyncReporting.h"
#include "core/crash/CrashReporting.h"

namespace zanvo {

namespace {
SyncReportSink& sink() {
  static SyncReportSink s;
  return s;
}
}  // namespace

void setSyncReportSink(SyncReportSink s) { sink() = std::move(s); }

void syncReportOperationFailure(const std::exception& error, const QString& context) {
  if (sink()) sink()("operation", QString::fromUtf8(error.what()), context);
  reportOperationFailure(error, {}, context);  // not awaited: reporting never holds up sync
}

void syncReportHandled(const std::exception& error, const QString& context) {
  if (sink()) sink()("handled", QString::fromUtf8(error.what()), context);
  reportHandled(error, {}, context);
}

}  // namespace zanvo
