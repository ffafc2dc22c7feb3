#pragma once
// Our own client for a Sentry-compatible crash-report service. It keeps a lasting scope (user
// id and tags), a ring of breadcrumbs, adds device contexts, passes every event and breadcrumb
// through the filters it was given, wraps the event in an envelope and hands it to a transport.
// Capturing never throws and never blocks: the caller may await the hand-over, bounded by a
// time limit.
#include "platform/crash/CrashEvent.h"
#include "platform/crash/CrashTransport.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace zanvo::crash {

// `https://<public key>@<host>/<project id>`
struct Dsn {
  QString raw;
  QString publicKey;
  QUrl envelopeUrl;  // <scheme>://<host>[:port]/[<path>/]api/<project id>/envelope/
  QString projectId;
  static std::optional<Dsn> parse(const QString& dsn);
};

struct CrashClientOptions {
  QString dsn;
  QString release;
  QString environment;
  double sampleRate = 1.0;         // share of error events sent
  double tracesSampleRate = 0.0;   // no performance traces are ever made
  bool debug = false;              // the client's own console output
  int maxBreadcrumbs = 100;
  // Record console lines (qDebug, qWarning, ...) as breadcrumbs.
  bool consoleBreadcrumbs = false;
  // Return nothing to drop the event or breadcrumb.
  std::function<std::optional<CrashEvent>(CrashEvent)> beforeSend;
  std::function<std::optional<CrashBreadcrumb>(CrashBreadcrumb)> beforeBreadcrumb;
};

// Tags and context blocks set for one event only.
struct EventScope {
  QMap<QString, QString> tags;
  QList<ContextBlock> contexts;
  void setTag(const QString& key, const QString& value) { tags.insert(key, value); }
  void setContext(const QString& name, OrderedEntries entries);
};

using WallClock = std::function<QDateTime()>;

class CrashClient {
public:
  // Fails (returns null) when the DSN cannot be read.
  static std::unique_ptr<CrashClient> start(CrashClientOptions options, std::shared_ptr<CrashTransport> transport,
                                            WallClock clock = {});
  ~CrashClient();
  CrashClient(const CrashClient&) = delete;
  CrashClient& operator=(const CrashClient&) = delete;

  bool isEnabled() const { return enabled_; }
  void close();
  const Dsn& dsn() const { return dsn_; }
  const CrashClientOptions& options() const { return options_; }

  // Lasting scope: kept on every later event until changed.
  void setUser(std::optional<QString> id);
  void setTag(const QString& key, const QString& value);
  void removeTag(const QString& key);
  std::optional<QString> userId() const;
  QMap<QString, QString> tags() const;

  // Recorded through the breadcrumb filter; the oldest fall out past the limit. Thread-safe.
  void addBreadcrumb(CrashBreadcrumb crumb);

  // Builds the event, filters it and hands it to the transport. Completes with true once the
  // transport accepted it (or the filter dropped it), false when delivery failed or did not
  // finish within `timeout`.
  QCoro::Task<bool> captureException(CrashException exception, std::function<void(EventScope&)> configure,
                                     std::chrono::milliseconds timeout);

  // The envelope body for one event: header line, item header line, event JSON.
  QByteArray envelopeFor(const CrashEvent& event) const;
  QList<QPair<QByteArray, QByteArray>> envelopeHeaders() const;

private:
  CrashClient(CrashClientOptions options, Dsn dsn, std::shared_ptr<CrashTransport> transport, WallClock clock);
  CrashEvent buildEvent(CrashException exception, const EventScope& scope) const;
  QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }
  void installConsoleHook();
  void removeConsoleHook();

  CrashClientOptions options_;
  Dsn dsn_;
  std::shared_ptr<CrashTransport> transport_;
  WallClock clock_;
  std::atomic<bool> enabled_{true};  // read by console hooks on worker threads
  bool consoleHooked_ = false;

  mutable QMutex mutex_;  // breadcrumbs may come from worker threads
  std::deque<CrashBreadcrumb> breadcrumbs_;
  std::optional<QString> userId_;
  QMap<QString, QString> tags_;
};

// The current call stack as text, one frame a line, innermost first (the caller's frame on
// the first line). Empty where the platform cannot walk the stack.
QString currentStackTrace(int skipFrames = 0);

}  // namespace zanvo::crash
