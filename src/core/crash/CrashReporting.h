#pragma once
// Failure reporting for the whole program. Features catch a failure at the user action and
// call `reportOperationFailure(error, stack, "ui.<screen>")`; a few steps that must always be
// seen call `reportHandled`. Expected failures (wrong passwords and the like, edge-function
// refusals 400/409/422/429) are never sent, and each report key goes out at most once a
// minute. Without a DSN nothing here does anything. No call ever throws into the caller.
//
// The calls return tasks that callers may await or drop; awaiting waits for the hand-over to
// the crash-report service, at most the delivery limit (3 s).
#include "platform/crash/CrashClient.h"
#include "platform/errors/Errors.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zanvo {

// Reported in place of a failed operation's error: its text is the one-line summary.
class ReportedFailure : public AppError {
public:
  explicit ReportedFailure(QString summary) : AppError(std::move(summary)) {}
  QString kindName() const override { return QStringLiteral("ReportedFailure"); }
  QString toString() const override { return message(); }
};

using CrashClock = std::function<QDateTime()>;

// The name a report gives an error: the kind's name for the program's own errors, the
// (demangled) C++ type name for anything else.
QString errorTypeName(const std::exception& error);

// "Operation failed: <Type>" with " [<code>]" when the kind carries a usable code; nothing
// for the failures that are expected in normal use.
std::optional<QString> operationFailureSummary(const std::exception& error);
std::optional<QString> operationFailureSummary(std::exception_ptr error);

// The kind under which a report is explained: the summarised kind for a reported operation
// failure (or a state error whose message is such a summary), else the error's own type.
QString originalTypeName(const std::exception& error);

class CrashReporter {
public:
  explicit CrashReporter(CrashClock clock = {});
  ~CrashReporter();
  CrashReporter(const CrashReporter&) = delete;
  CrashReporter& operator=(const CrashReporter&) = delete;

  // Starts the client when the trimmed DSN is not empty; an unreadable DSN starts nothing.
  // A null transport means the HTTP transport. Returns whether reporting is enabled.
  bool start(const QString& dsn, const QString& release, std::shared_ptr<crash::CrashTransport> transport = {},
             bool consoleBreadcrumbs = false);
  bool isEnabled() const;
  crash::CrashClient* client() const { return client_.get(); }
  void setDeliveryTimeout(std::chrono::milliseconds timeout) { deliveryTimeout_ = timeout; }

  QCoro::Task<void> reportHandled(const std::exception& error, const QString& stack, const QString& context);
  QCoro::Task<void> reportHandled(std::exception_ptr error, const QString& stack, const QString& context);
  QCoro::Task<void> reportOperationFailure(const std::exception& error, const QString& stack, const QString& context);
  QCoro::Task<void> reportOperationFailure(std::exception_ptr error, const QString& stack, const QString& context);
  QCoro::Task<void> setCrashContext(std::optional<QString> userId, std::optional<QString> shopId,
                                    std::optional<QString> role);

  QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

private:
  QCoro::Task<void> deliver(crash::CrashException exception, QString typeName, QString context);

  CrashClock clock_;
  std::shared_ptr<crash::CrashClient> client_;
  std::chrono::milliseconds deliveryTimeout_{3000};
  QHash<QString, QDateTime> recentOperationFailures_;
};

// True when `stored` lies one whole minute or more before `now` (a later time never ages).
bool isAtLeastAMinuteOld(const QDateTime& stored, const QDateTime& now);

// The process-wide reporter (disabled until `initCrashReporting` starts it).
CrashReporter& crashReporter();
void setCrashReporter(std::shared_ptr<CrashReporter> reporter);

// Start-up: starts reporting with the DSN and release name, then runs the rest of start-up
// (`run`) and completes after it.
QCoro::Task<void> initCrashReporting(QString dsn, QString release, std::function<QCoro::Task<void>()> run = {});

QCoro::Task<void> reportHandled(const std::exception& error, const QString& stack, const QString& context);
QCoro::Task<void> reportHandled(std::exception_ptr error, const QString& stack, const QString& context);
QCoro::Task<void> reportOperationFailure(const std::exception& error, const QString& stack, const QString& context);
QCoro::Task<void> reportOperationFailure(std::exception_ptr error, const QString& stack, const QString& context);
// Records a breadcrumb (an HTTP call, a navigation) on the running client; nothing without
// one. Scrubbed as it is recorded.
void addCrashBreadcrumb(const QString& category, const QString& message, crash::OrderedEntries data = {});

QCoro::Task<void> setCrashContext(std::optional<QString> userId = std::nullopt,
                                  std::optional<QString> shopId = std::nullopt,
                                  std::optional<QString> role = std::nullopt);

}  // namespace zanvo
