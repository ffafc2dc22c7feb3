#pragma once
// Where the sync side sends its failures: operation failures (filtered and rate-limited by
// crash reporting) and handled failures (always sent). Tests can watch the calls.
#include <QString>
#include <exception>
#include <functional>

namespace zanvo {

void syncReportOperationFailure(const std::exception& error, const QString& context);
void syncReportHandled(const std::exception& error, const QString& context);

// Test hook: every report is also handed to `sink` (kind "operation" or "handled").
using SyncReportSink = std::function<void(const QString& kind, const QString& message, const QString& context)>;
void setSyncReportSink(SyncReportSink sink);

}  // namespace zanvo
