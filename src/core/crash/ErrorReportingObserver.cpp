/*
 * Passes a container's provider failures on to the crash reporter and holds back repeats. attach
 * installs a closure that shares ownership of the observer, the closure runs providerDidFail, and
 * lastReported_ remembers when a failure was last let through.
 */
#include "core/crash/ErrorReportingObserver.h"

namespace zanvo {

ErrorReportingObserver::ErrorReportingObserver(CrashReporter* reporter, CrashClock clock)
    : reporter_(reporter), clock_(std::move(clock)) {}

void ErrorReportingObserver::providerDidFail(const QString& provider, std::exception_ptr error, const QString& stack) {
  try {
    const std::optional<QString> summary = operationFailureSummary(error);
    const int nl = stack.indexOf('\n');
    const QString key = provider + ':' + summary.value_or(QStringLiteral("null")) + ':' + (nl < 0 ? stack : stack.left(nl));
    const QDateTime now = this->now();
    // Old entries go before the lookup, so a key still found is recent, and the map does not keep
    // stale failures.
    for (auto it = lastReported_.begin(); it != lastReported_.end();) {
      if (isAtLeastAMinuteOld(it.value(), now))
        it = lastReported_.erase(it);
      else
        ++it;
    }
    // A repeat does not renew the time, so a lasting failure is reported again once its entry ages
    // out.
    if (lastReported_.contains(key)) return;
    lastReported_.insert(key, now);
    reporter().reportOperationFailure(error, stack, QStringLiteral("provider.load"));  // not awaited
  } catch (...) {
    // Reporting must never disturb the container.
  }
}

state::FailureObserver ErrorReportingObserver::asFailureObserver() {
  // Needs an observer already owned by a shared_ptr; otherwise shared_from_this throws.
  auto self = shared_from_this();
  // The container hands over the error's text, not a stack: the stack is left empty.
  return [self](const QString& name, std::exception_ptr error, const QString&) { self->providerDidFail(name, error, {}); };
}

void ErrorReportingObserver::attach(state::ProviderContainer& container, std::shared_ptr<ErrorReportingObserver> observer) {
  container.setFailureObserver(observer->asFailureObserver());
}

}  // namespace zanvo
