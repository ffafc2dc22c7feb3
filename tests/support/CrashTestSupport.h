/*
 * Lets a test run crash reports through the real reporter and inspect what would have been sent.
 * The fixture hands its transport over in start(), and the helpers block until the reporter's
 * coroutine ends.
 */
#pragma once
// A transport that keeps every envelope instead of sending it, and a reporter wired to it
// with a clock the test moves by hand.
#include "core/crash/CrashReporting.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace zanvo::test {

class CapturingTransport : public crash::CrashTransport {
public:
  enum class Answer { accept, refuse, never };
  // With never, the request is kept but its callback is dropped uncalled.
  Answer answer = Answer::accept;
  QList<crash::EnvelopeRequest> sent;

  void send(crash::EnvelopeRequest request, std::function<void(bool)> done) override {
    // Recorded before answering, because done runs inside this call and may look at the list.
    sent.append(std::move(request));
    if (answer == Answer::accept) done(true);
    if (answer == Answer::refuse) done(false);
  }
  // Needs at least one sent envelope.
  const crash::CrashEvent& lastEvent() const { return sent.last().event; }
};

struct ReporterFixture {
  QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0));
  std::shared_ptr<CapturingTransport> transport = std::make_shared<CapturingTransport>();
  // Reads the fixture's own clock field through this, so the fixture must stay where it was built.
  CrashReporter reporter{[this] { return now; }};

  bool start(const QString& dsn = QStringLiteral("https://publickey@crash.example.invalid/42")) {
    return reporter.start(dsn, QStringLiteral("zanvopos@1.0.0+1"), transport);
  }
  void operationFailed(const std::exception& e, const QString& stack, const QString& context) {
    QCoro::waitFor(reporter.reportOperationFailure(e, stack, context));
  }
  void handled(const std::exception& e, const QString& stack, const QString& context) {
    QCoro::waitFor(reporter.reportHandled(e, stack, context));
  }
};

}  // namespace zanvo::test
