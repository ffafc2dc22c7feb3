#pragma once
// Reports the failures of providers (a live query that fails, a builder that throws) under
// the context "provider.load". It keeps its own once-a-minute record per provider identity
// (each family member on its own, "<family>(<key>)"), ahead of the one
// `reportOperationFailure` keeps.
#include "core/crash/CrashReporting.h"
#include "platform/state/State.h"

#include <QDateTime>
#include <QHash>
#include <memory>

namespace zanvo {

class ErrorReportingObserver : public std::enable_shared_from_this<ErrorReportingObserver> {
public:
  // `reporter` null: the process-wide reporter at the time of each failure.
  explicit ErrorReportingObserver(CrashReporter* reporter = nullptr, CrashClock clock = {});

  void providerDidFail(const QString& provider, std::exception_ptr error, const QString& stack);

  // Hooks this observer into a container (the container keeps it alive).
  static void attach(state::ProviderContainer& container, std::shared_ptr<ErrorReportingObserver> observer);
  state::FailureObserver asFailureObserver();

private:
  CrashReporter& reporter() const { return reporter_ ? *reporter_ : crashReporter(); }
  QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

  CrashReporter* reporter_;
  CrashClock clock_;
  QHash<QString, QDateTime> lastReported_;
};

}  // namespace zanvo
