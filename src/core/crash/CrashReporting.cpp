/*
 * Turns exceptions into crash reports and hands them to the client held by one process-wide
 * CrashReporter, to which the free functions at the end forward. An operation failure is first
 * reduced to a short summary, dropped if expected or recently sent, and then takes the same path
 * as a handled error. That path copies type, text and stack out of the exception before the
 * deliver coroutine starts, because the exception may be gone once the caller moves on. Until
 * start has made an enabled client, the reporting calls return finished tasks. The client and the
 * table of recent failures are used without a lock, so calls must not overlap across threads.
 */
#include "core/crash/CrashReporting.h"

#include "core/crash/CrashScrubbing.h"
#include "core/errors/PlainErrorLanguage.h"

#include <QRegularExpression>
#include <QSet>
#include <QtGlobal>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace zanvo {

namespace {

// Auth codes that normal use can produce, such as a mistyped password or a rate limit. Codes
// outside this set are reported.
const QSet<QString>& expectedAuthCodes() {
  static const QSet<QString> codes = {
      "invalid_credentials", "email_not_confirmed",   "user_banned",          "user_not_found",
      "weak_password",       "same_password",         "over_request_rate_limit", "over_email_send_rate_limit",
      "over_sms_send_rate_limit", "user_already_exists"};
  return codes;
}

bool isExpectedEdgeStatus(int status) { return status == 400 || status == 409 || status == 422 || status == 429; }

// The ABI call returns a malloc'ed buffer, so it is released with free, not delete. If demangling
// fails, the raw name is used.
QString demangle(const char* name) {
#if __has_include(<cxxabi.h>)
  int status = 0;
  if (char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status); d && status == 0) {
    QString s = QString::fromLatin1(d);
    std::free(d);
    return s;
  }
#endif
  return QString::fromLatin1(name);
}

QString firstLine(const QString& text) {
  const int nl = text.indexOf('\n');
  return nl < 0 ? text : text.left(nl);
}

QString exceptionValue(const std::exception& e) {
  if (auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
  return QString::fromUtf8(e.what());
}

// Keeps no reference to the exception. Empty stack lines are skipped, so "a\n\nb" gives two
// frames.
crash::CrashException captureException(const std::exception& e, const QString& stack) {
  crash::CrashException x;
  x.type = errorTypeName(e);
  x.value = exceptionValue(e);
  for (const QString& line : stack.split('\n', Qt::SkipEmptyParts)) x.frames << line;
  return x;
}

// QCoro tasks start running when called, so this one is already complete when returned and can be
// awaited or dropped.
QCoro::Task<void> nothing() { co_return; }

// Calls `fn` with the error behind `error` (or with a stand-in when it is not an exception).
template <class Fn>
auto withException(std::exception_ptr error, Fn fn) {
  // A null pointer is replaced by a thrown "no error", so fn is called with a std::exception in
  // every case. The reference is valid only while fn runs: fn must copy what it needs before
  // returning a task.
  try {
    if (error) std::rethrow_exception(error);
    throw std::runtime_error("no error");
  } catch (const std::exception& e) {
    return fn(static_cast<const std::exception&>(e));
  } catch (...) {
    return fn(static_cast<const std::exception&>(std::runtime_error("unknown failure")));
  }
}

}  // namespace

QString errorTypeName(const std::exception& error) {
  if (auto* app = dynamic_cast<const AppError*>(&error)) return app->kindName();
  return demangle(typeid(error).name());
}

std::optional<QString> operationFailureSummary(const std::exception& error) {
  std::optional<QString> code;
  if (auto* auth = dynamic_cast<const AuthError*>(&error)) {
    // The auth code takes precedence; the HTTP status stands in only when the code is empty. An
    // error with neither is still summarised, without brackets.
    if (!auth->code().isEmpty()) {
      if (expectedAuthCodes().contains(auth->code())) return std::nullopt;
      code = auth->code();
    } else if (auth->httpStatus() != 0) {
      code = QString::number(auth->httpStatus());
    }
  } else if (auto* data = dynamic_cast<const DataApiError*>(&error)) {
    code = data->code();
  } else if (auto* edge = dynamic_cast<const EdgeFunctionError*>(&error)) {
    if (isExpectedEdgeStatus(edge->status())) return std::nullopt;
    code = QString::number(edge->status());
  } else if (auto* fs = dynamic_cast<const FileSystemError*>(&error)) {
    if (fs->osError() != 0) code = QString::number(fs->osError());
  } else if (auto* sock = dynamic_cast<const SocketError*>(&error)) {
    if (sock->osError() != 0) code = QString::number(sock->osError());
  } else if (auto* proc = dynamic_cast<const ProcessStartError*>(&error)) {
    code = proc->code();
  } else if (auto* platform = dynamic_cast<const PlatformCallError*>(&error)) {
    code = platform->code();
  }
  // Limits the code to 1 to 64 letters, digits or underscores, which keeps free text out of the
  // summary. Kind K with status 500 gives "Operation failed: K [500]", while a code of "-5" is
  // left out for its minus sign. \z is used because $ would also accept a trailing newline.
  static const QRegularExpression usable(QStringLiteral("^[a-zA-Z0-9_]{1,64}\\z"));
  QString summary = QStringLiteral("Operation failed: ") + errorTypeName(error);
  if (code && usable.match(*code).hasMatch()) summary += QStringLiteral(" [") + *code + QStringLiteral("]");
  return summary;
}

std::optional<QString> operationFailureSummary(std::exception_ptr error) {
  return withException(error, [](const std::exception& e) { return operationFailureSummary(e); });
}

QString originalTypeName(const std::exception& error) {
  QString text;
  if (auto* reported = dynamic_cast<const ReportedFailure*>(&error))
    text = reported->message();
  else if (auto* state = dynamic_cast<const InvalidStateError*>(&error))
    text = state->message();
  // Reads the kind back out of the text operationFailureSummary builds, so the two must change
  // together: "Operation failed: K [500]" gives K.
  static const QRegularExpression summarised(QStringLiteral("^Operation failed: ([A-Za-z_][A-Za-z0-9_]*)"));
  if (const auto m = summarised.match(text); m.hasMatch()) return m.captured(1);
  return errorTypeName(error);
}

bool isAtLeastAMinuteOld(const QDateTime& stored, const QDateTime& now) {
  // 59,999 ms is not yet old; 60,000 ms is.
  return stored.msecsTo(now) >= 60 * 1000;
}

// ----- reporter -----

CrashReporter::CrashReporter(CrashClock clock) : clock_(std::move(clock)) {}
// Closed explicitly because a running deliver may share ownership and outlive this object.
CrashReporter::~CrashReporter() {
  if (client_) client_->close();
}

bool CrashReporter::start(const QString& dsn, const QString& release, std::shared_ptr<crash::CrashTransport> transport,
                          bool consoleBreadcrumbs) {
  const QString trimmed = dsn.trimmed();
  // Once a client exists, further calls change nothing, not even the DSN. If an attempt left
  // client_ null, start can be tried again.
  if (trimmed.isEmpty() || client_) return isEnabled();
  crash::CrashClientOptions options;
  options.dsn = trimmed;
  options.release = release;
  options.environment = QStringLiteral("production");
  options.sampleRate = 1.0;
  options.tracesSampleRate = 0.0;
  options.debug = false;
  options.consoleBreadcrumbs = consoleBreadcrumbs;
  // Both scrubbing hooks are set before the client is created, so it never runs without them.
  options.beforeSend = [](crash::CrashEvent e) -> std::optional<crash::CrashEvent> { return scrubCrashEvent(std::move(e)); };
  options.beforeBreadcrumb = [](crash::CrashBreadcrumb b) { return scrubBreadcrumb(std::move(b)); };
  client_ = crash::CrashClient::start(std::move(options), std::move(transport), clock_ ? crash::WallClock(clock_) : crash::WallClock());
  return isEnabled();
}

bool CrashReporter::isEnabled() const { return client_ && client_->isEnabled(); }

// The parameters are taken by value because the coroutine can still be suspended after the
// caller's own strings are destroyed.
QCoro::Task<void> CrashReporter::deliver(crash::CrashException exception, QString typeName, QString context) {
  auto client = client_;  // keeps the client alive while the hand-over runs
  if (!client || !client->isEnabled()) co_return;
  bool delivered = false;
  try {
    // Uses the original kind, not exception.type, which for an operation failure is just
    // "ReportedFailure".
    const PlainExplanation plain = explainFailure(context, typeName);
    auto configure = [context, plain](crash::EventScope& scope) {
      scope.setTag(QStringLiteral("context"), context);
      if (plain.what) scope.setTag(QStringLiteral("what_broke"), *plain.what);
      if (plain.where) scope.setTag(QStringLiteral("where_it_happened"), *plain.where);
      crash::OrderedEntries words;
      if (plain.what) words.append({QStringLiteral("What broke"), *plain.what});
      if (plain.where) words.append({QStringLiteral("Where it happened"), *plain.where});
      // The likely reason goes only into the context block, not into a tag.
      if (plain.why) words.append({QStringLiteral("Likely reason"), *plain.why});
      scope.setContext(QStringLiteral("In plain words"), std::move(words));
    };
    delivered = co_await client->captureException(std::move(exception), configure, deliveryTimeout_);
  } catch (...) {
    delivered = false;
  }
  // A failed or timed-out delivery ends here as a warning; nothing is retried or thrown to the
  // awaiting caller.
  if (!delivered) qWarning("Crash reporting could not deliver an event");
}

// Deliberately not a coroutine: error, stack and context are references, and everything needed
// from them is copied before this returns. The try covers that copying, which happens before a
// task exists to hold an exception.
QCoro::Task<void> CrashReporter::reportHandled(const std::exception& error, const QString& stack, const QString& context) {
  if (!isEnabled()) return nothing();
  try {
    return deliver(captureException(error, stack), originalTypeName(error), context);
  } catch (...) {
    return nothing();
  }
}

QCoro::Task<void> CrashReporter::reportHandled(std::exception_ptr error, const QString& stack, const QString& context) {
  return withException(error, [&](const std::exception& e) { return reportHandled(e, stack, context); });
}

QCoro::Task<void> CrashReporter::reportOperationFailure(const std::exception& error, const QString& stack,
                                                        const QString& context) {
  try {
    const std::optional<QString> summary = operationFailureSummary(error);
    if (!summary || !isEnabled()) return nothing();
    const QDateTime now = this->now();
    // Only the first stack line counts, so the same failure reached by different deeper paths
    // shares one key.
    const QString key = context + ':' + *summary + ':' + firstLine(stack);
    // Expired keys are removed before the lookup, so a key still present means it was accepted
    // less than a minute ago, and the table does not grow without end.
    for (auto it = recentOperationFailures_.begin(); it != recentOperationFailures_.end();) {
      if (isAtLeastAMinuteOld(it.value(), now))
        it = recentOperationFailures_.erase(it);
      else
        ++it;
    }
    if (recentOperationFailures_.contains(key)) return nothing();
    // Repeats do not refresh the time: after a report at 0 s, one at 30 s is dropped and one at 61
    // s goes out. The key is stored before sending, so a failed delivery also blocks repeats.
    recentOperationFailures_.insert(key, now);
    // Sends the summary in place of the error's own message. The temporary is enough because
    // reportHandled copies it before returning.
    return reportHandled(ReportedFailure(*summary), stack, context);
  } catch (...) {
    return nothing();
  }
}

QCoro::Task<void> CrashReporter::reportOperationFailure(std::exception_ptr error, const QString& stack,
                                                        const QString& context) {
  return withException(error, [&](const std::exception& e) { return reportOperationFailure(e, stack, context); });
}

// Replaces the whole context on each call: a missing shop or role removes its tag, so later
// reports do not carry the previous user's values. Callers must pass again whatever still holds.
QCoro::Task<void> CrashReporter::setCrashContext(std::optional<QString> userId, std::optional<QString> shopId,
                                                 std::optional<QString> role) {
  if (!isEnabled()) return nothing();
  client_->setUser(std::move(userId));
  if (shopId)
    client_->setTag(QStringLiteral("shop_id"), *shopId);
  else
    client_->removeTag(QStringLiteral("shop_id"));
  if (role)
    client_->setTag(QStringLiteral("role"), *role);
  else
    client_->removeTag(QStringLiteral("role"));
  return nothing();
}

// ----- process-wide -----

namespace {
std::shared_ptr<CrashReporter>& globalReporter() {
  static std::shared_ptr<CrashReporter> reporter = std::make_shared<CrashReporter>();
  return reporter;
}
}  // namespace

// The reference can dangle after setCrashReporter replaces the reporter, so fetch it anew instead
// of storing it.
CrashReporter& crashReporter() { return *globalReporter(); }

void setCrashReporter(std::shared_ptr<CrashReporter> reporter) {
  // Null installs a fresh, disabled reporter, so the shared pointer is never null when
  // dereferenced.
  globalReporter() = reporter ? std::move(reporter) : std::make_shared<CrashReporter>();
}

QCoro::Task<void> initCrashReporting(QString dsn, QString release, std::function<QCoro::Task<void>()> run) {
  crashReporter().start(dsn, release, {}, /*consoleBreadcrumbs=*/true);
  // Runs whether or not reporting could start. The by-value run stays in this coroutine's frame
  // until it finishes, which a lambda coroutine needs for its captures.
  if (run) co_await run();
}

QCoro::Task<void> reportHandled(const std::exception& error, const QString& stack, const QString& context) {
  return crashReporter().reportHandled(error, stack, context);
}
QCoro::Task<void> reportHandled(std::exception_ptr error, const QString& stack, const QString& context) {
  return crashReporter().reportHandled(error, stack, context);
}
QCoro::Task<void> reportOperationFailure(const std::exception& error, const QString& stack, const QString& context) {
  return crashReporter().reportOperationFailure(error, stack, context);
}
QCoro::Task<void> reportOperationFailure(std::exception_ptr error, const QString& stack, const QString& context) {
  return crashReporter().reportOperationFailure(error, stack, context);
}
void addCrashBreadcrumb(const QString& category, const QString& message, crash::OrderedEntries data) {
  crash::CrashClient* client = crashReporter().client();
  if (!client || !client->isEnabled()) return;
  crash::CrashBreadcrumb crumb;
  crumb.category = category;
  crumb.message = message;
  if (!data.isEmpty()) crumb.data = std::move(data);
  client->addBreadcrumb(std::move(crumb));
}

// Called without arguments, it removes both tags and passes an empty user on.
QCoro::Task<void> setCrashContext(std::optional<QString> userId, std::optional<QString> shopId,
                                  std::optional<QString> role) {
  return crashReporter().setCrashContext(std::move(userId), std::move(shopId), std::move(role));
}

}  // namespace zanvo
