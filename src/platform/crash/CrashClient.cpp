/*
 * Builds crash reports and hands them to a transport, with the recent breadcrumbs, user and tags
 * attached. A client comes from start, which needs a readable DSN and may hook Qt's message
 * handler so that log lines become breadcrumbs. captureException copies the shared state into an
 * event, lets the filter change or drop it, serialises it and waits for the transport's answer or
 * the timeout. User, tags and breadcrumbs are guarded by one mutex, since log messages can come
 * from any thread.
 */
#include "platform/crash/CrashClient.h"

#include "platform/VersionInfo.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTimer>
#include <QtGlobal>
#include <atomic>
#include <cstdio>

#if __has_include(<execinfo.h>) && __has_include(<cxxabi.h>)
#include <cxxabi.h>
#include <execinfo.h>
#define ZANVO_HAVE_BACKTRACE 1
#endif

namespace zanvo::crash {

// ----- DSN -----

std::optional<Dsn> Dsn::parse(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http") || url.host().isEmpty() ||
      url.userName().isEmpty())
    return std::nullopt;
  QString path = url.path();
  while (path.endsWith('/')) path.chop(1);
  // The last path segment is the project and what stands before it is kept as a prefix:
  // "/team/42/" gives project "42", prefix "/team" and the envelope path "/team/api/42/envelope/".
  // A path that is empty or only slashes has no project and is rejected.
  const int slash = path.lastIndexOf('/');
  const QString project = path.mid(slash + 1);
  if (project.isEmpty()) return std::nullopt;
  const QString prefix = path.left(slash);  // "" or "/something"

  Dsn d;
  d.raw = trimmed;
  d.publicKey = url.userName();
  d.projectId = project;
  // Built afresh rather than copied from the DSN, so the key in its user info stays out of the
  // request URL; envelopeHeaders sends it instead.
  QUrl target;
  target.setScheme(url.scheme());
  target.setHost(url.host());
  if (url.port() != -1) target.setPort(url.port());
  target.setPath(prefix + "/api/" + project + "/envelope/");
  d.envelopeUrl = target;
  return d;
}

// A second call with the same name replaces all the entries of that block and keeps its place in
// the list; nothing is merged.
void EventScope::setContext(const QString& name, OrderedEntries entries) {
  for (auto& c : contexts)
    if (c.name == name) {
      c.entries = std::move(entries);
      return;
    }
  contexts.push_back(ContextBlock{name, std::move(entries)});
}

// ----- console breadcrumbs -----

namespace {

std::atomic<CrashClient*> g_consoleClient{nullptr};
QtMessageHandler g_previousHandler = nullptr;
// Set while this thread records a breadcrumb. A filter that logs would otherwise enter
// consoleHandler again without end; its message is still passed on, just not recorded. Other
// threads have their own flag and go on recording.
thread_local bool t_inHandler = false;

QString levelFor(QtMsgType type) {
  switch (type) {
    case QtDebugMsg: return QStringLiteral("debug");
    case QtInfoMsg: return QStringLiteral("info");
    case QtWarningMsg: return QStringLiteral("warning");
    case QtCriticalMsg: return QStringLiteral("error");
    case QtFatalMsg: return QStringLiteral("fatal");
  }
  return QStringLiteral("info");
}

void consoleHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (!t_inHandler) {
    t_inHandler = true;
    if (CrashClient* c = g_consoleClient.load()) {
      CrashBreadcrumb b;
      b.type = QStringLiteral("debug");
      b.category = QStringLiteral("console");
      b.level = levelFor(type);
      b.message = msg;
      c->addBreadcrumb(std::move(b));
    }
    t_inHandler = false;
  }
  if (g_previousHandler) {
    g_previousHandler(type, ctx, msg);
  } else {
    // With no earlier handler to pass it to, the message is printed here, or hooking the console
    // would swallow it.
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, ctx, msg)));
    std::fflush(stderr);
  }
}

// Waits for one delivery; deleted later so it can settle from inside its own signal.
class PendingDelivery : public QObject {
  Q_OBJECT
public:
  std::optional<bool> result;
  void settle(bool ok) {
    // The first outcome wins: the transport's answer and the timeout both end up here, and settled
    // must be emitted once only.
    if (result) return;
    result = ok;
    emit settled();
  }
signals:
  void settled();
};

}  // namespace

// ----- client -----

CrashClient::CrashClient(CrashClientOptions options, Dsn dsn, std::shared_ptr<CrashTransport> transport, WallClock clock)
    : options_(std::move(options)), dsn_(std::move(dsn)), transport_(std::move(transport)), clock_(std::move(clock)) {}

std::unique_ptr<CrashClient> CrashClient::start(CrashClientOptions options, std::shared_ptr<CrashTransport> transport,
                                                WallClock clock) {
  auto dsn = Dsn::parse(options.dsn);
  if (!dsn) {
    // An unreadable DSN turns reporting off instead of failing the program, so callers must expect
    // null.
    qWarning("Crash reporting: the DSN could not be read; no reports will be sent");
    return nullptr;
  }
  if (!transport) transport = std::make_shared<HttpCrashTransport>();
  std::unique_ptr<CrashClient> c(new CrashClient(std::move(options), std::move(*dsn), std::move(transport), std::move(clock)));
  if (c->options_.consoleBreadcrumbs) c->installConsoleHook();
  return c;
}

CrashClient::~CrashClient() { removeConsoleHook(); }

// From here on, new breadcrumbs are ignored and captureException returns false at once. A delivery
// already handed to the transport is not called back.
void CrashClient::close() {
  enabled_ = false;
  removeConsoleHook();
}

void CrashClient::installConsoleHook() {
  CrashClient* expected = nullptr;
  // A second client leaves with consoleHooked_ unset, so its own removeConsoleHook cannot take the
  // first client's hook away.
  if (!g_consoleClient.compare_exchange_strong(expected, this)) return;  // one client hooks the console
  g_previousHandler = qInstallMessageHandler(consoleHandler);
  consoleHooked_ = true;
}

void CrashClient::removeConsoleHook() {
  if (!consoleHooked_) return;
  consoleHooked_ = false;
  // The earlier handler goes back in before the client pointer is cleared, so new messages stop
  // coming to consoleHandler first.
  qInstallMessageHandler(g_previousHandler);
  g_previousHandler = nullptr;
  g_consoleClient.store(nullptr);
}

void CrashClient::setUser(std::optional<QString> id) {
  QMutexLocker lock(&mutex_);
  userId_ = std::move(id);
}

void CrashClient::setTag(const QString& key, const QString& value) {
  QMutexLocker lock(&mutex_);
  tags_.insert(key, value);
}

void CrashClient::removeTag(const QString& key) {
  QMutexLocker lock(&mutex_);
  tags_.remove(key);
}

std::optional<QString> CrashClient::userId() const {
  QMutexLocker lock(&mutex_);
  return userId_;
}

QMap<QString, QString> CrashClient::tags() const {
  QMutexLocker lock(&mutex_);
  return tags_;
}

void CrashClient::addBreadcrumb(CrashBreadcrumb crumb) {
  if (!enabled_) return;
  if (!crumb.timestamp.isValid()) crumb.timestamp = now();
  std::optional<CrashBreadcrumb> kept = std::move(crumb);
  if (options_.beforeBreadcrumb) {
    try {
      kept = options_.beforeBreadcrumb(std::move(*kept));
    } catch (...) {
      // A filter that throws drops the breadcrumb. The exception must not travel on through
      // consoleHandler, where it would leave t_inHandler set and end recording on that thread.
      kept.reset();
    }
  }
  if (!kept) return;
  // Locked only after the filter has run, so the caller's code is not executed while the mutex is
  // held.
  QMutexLocker lock(&mutex_);
  breadcrumbs_.push_back(std::move(*kept));
  while (static_cast<int>(breadcrumbs_.size()) > std::max(0, options_.maxBreadcrumbs)) breadcrumbs_.pop_front();
}

CrashEvent CrashClient::buildEvent(CrashException exception, const EventScope& scope) const {
  CrashEvent e;
  e.eventId = newEventId();
  e.timestamp = now();
  e.release = options_.release;
  e.environment = options_.environment;
  e.exceptions.push_back(std::move(exception));
  {
    QMutexLocker lock(&mutex_);
    e.tags = tags_;
    if (userId_) e.user = CrashUser{*userId_, {}, {}, {}};
    e.breadcrumbs = QList<CrashBreadcrumb>(breadcrumbs_.begin(), breadcrumbs_.end());
  }
  // Applied after the client's tags, so the scope wins on the same key: a client tag "shift" of 1
  // and a scope tag "shift" of 2 report 2, for this event alone.
  for (auto it = scope.tags.cbegin(); it != scope.tags.cend(); ++it) e.tags.insert(it.key(), it.value());

  e.contexts.push_back({"os", {{"name", QSysInfo::productType()},
                               {"version", QSysInfo::productVersion()},
                               {"kernel_version", QSysInfo::kernelVersion()}}});
  e.contexts.push_back({"device", {{"arch", QSysInfo::currentCpuArchitecture()}}});
  e.contexts.push_back({"runtime", {{"name", "Qt"}, {"version", QString::fromLatin1(qVersion())}}});
  e.contexts.push_back({"app", {{"app_version", QStringLiteral(ZANVOPOS_VERSION)},
                                {"app_build", QStringLiteral(ZANVOPOS_BUILD_NUMBER)}}});
  // Comes after the built-in blocks, as the entries are assigned whole: a scope block named "app"
  // takes the place of the version and build entries.
  for (const auto& c : scope.contexts) e.contextOrAdd(c.name).entries = c.entries;
  return e;
}

QList<QPair<QByteArray, QByteArray>> CrashClient::envelopeHeaders() const {
  const QByteArray auth = "Sentry sentry_version=7, sentry_key=" + dsn_.publicKey.toUtf8() +
                          ", sentry_client=zanvopos/" + QByteArray(ZANVOPOS_VERSION);
  return {{"X-Sentry-Auth", auth}, {"Content-Type", "application/x-sentry-envelope"}};
}

QByteArray CrashClient::envelopeFor(const CrashEvent& event) const {
  QJsonObject header{{"event_id", event.eventId},
                     {"sent_at", now().toUTC().toString(Qt::ISODateWithMs)},
                     {"dsn", dsn_.raw}};
  // The envelope is three lines: its header, the item's header and the event. Compact JSON is
  // required, because an indented document would hold line breaks of its own and split the lines.
  QByteArray body = QJsonDocument(header).toJson(QJsonDocument::Compact);
  body += '\n';
  body += QJsonDocument(QJsonObject{{"type", "event"}}).toJson(QJsonDocument::Compact);
  body += '\n';
  body += QJsonDocument(toJson(event)).toJson(QJsonDocument::Compact);
  body += '\n';
  return body;
}

QCoro::Task<bool> CrashClient::captureException(CrashException exception, std::function<void(EventScope&)> configure,
                                                std::chrono::milliseconds timeout) {
  if (!enabled_) co_return false;
  std::shared_ptr<PendingDelivery> pending(new PendingDelivery, [](PendingDelivery* p) { p->deleteLater(); });
  try {
    // generateDouble gives values from 0 up to but not including 1, so a rate of 0.25 sends draws
    // below 0.25 and skips about three in four; a rate of 0 skips them all. A skipped event
    // returns true, so true does not prove that a report went out.
    if (options_.sampleRate < 1.0 && QRandomGenerator::global()->generateDouble() >= options_.sampleRate) co_return true;
    EventScope scope;
    if (configure) configure(scope);
    std::optional<CrashEvent> event = buildEvent(std::move(exception), scope);
    if (options_.beforeSend) event = options_.beforeSend(std::move(*event));
    if (!event) co_return true;  // the filter dropped it on purpose

    EnvelopeRequest request;
    request.url = dsn_.envelopeUrl;
    request.headers = envelopeHeaders();
    // Serialised before the event is moved into the request on the next line, which leaves it
    // empty.
    request.body = envelopeFor(*event);
    request.event = std::move(*event);
    // The transport gets a weak reference, so an answer that comes after the timeout finds the
    // delivery gone and is ignored.
    std::weak_ptr<PendingDelivery> weak = pending;
    transport_->send(std::move(request), [weak](bool ok) {
      if (auto p = weak.lock()) p->settle(ok);
    });
  } catch (...) {
    // Whatever configure, the filter or the transport throws ends as an undelivered report and
    // does not reach the caller, who is often handling an error already.
    co_return false;
  }
  // The transport may answer from inside send. The signal has then already been emitted, and
  // waiting for it would never end, since settle does not emit twice.
  if (!pending->result) {
    // Using the delivery as the timer's context cancels the callback once it is destroyed, which
    // keeps the raw pointer valid whenever the callback runs.
    QTimer::singleShot(timeout, pending.get(), [p = pending.get()] { p->settle(false); });
    co_await qCoro(pending.get(), &PendingDelivery::settled);
  }
  co_return pending->result.value_or(false);
}

// ----- stack traces -----

QString currentStackTrace(int skipFrames) {
#ifdef ZANVO_HAVE_BACKTRACE
  void* frames[64];
  const int n = backtrace(frames, 64);
  char** symbols = backtrace_symbols(frames, n);
  if (!symbols) return {};
  QStringList lines;
  // Frame 0 is this function, so a skipFrames of 0 starts at its caller. Stacks deeper than 64
  // frames are cut at the outer end.
  for (int i = 1 + skipFrames; i < n; ++i) {
    QString line = QString::fromLocal8Bit(symbols[i]);
    // "binary(mangled+0x1f) [0x...]": show the demangled name where there is one.
    const int open = line.indexOf('('), plus = line.indexOf('+', open);
    // A frame without a name reads "binary(+0x1f)", where the plus directly follows the bracket;
    // it stays as it is.
    if (open >= 0 && plus > open + 1) {
      const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
      int status = 0;
      // Plain C names do not demangle and keep their raw line. The returned buffer belongs to the
      // caller, hence the free below.
      if (char* dem = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status); dem && status == 0) {
        line = QString::fromLatin1(dem) + "  " + line.left(open);
        std::free(dem);
      }
    }
    lines << line;
  }
  // The strings lie in the same block as the array, so this one free releases them all.
  std::free(symbols);
  return lines.join('\n');
#else
  Q_UNUSED(skipFrames);
  return {};
#endif
}

}  // namespace zanvo::crash

#include "CrashClient.moc"
