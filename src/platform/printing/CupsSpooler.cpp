/*
 * Lists print queues and sends raw bytes to one of them through a libcups loaded at run time. Each
 * listing or send opens its own Connection, and the CUPS functions are reached through cups(),
 * which throws when the library is unusable. sendRawToSpooler looks the queue up, creates a job,
 * then starts, writes and finishes its one document; a failure once the job exists cancels it. The
 * outcome tells a failure before a job was requested (notConnected) from one at or after that
 * point (notDelivered).
 */
#include "platform/printing/CupsSpooler.h"

#include "platform/printing/WorkerThread.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <mutex>
#include <sys/socket.h>

namespace zanvo {

namespace {

// The spooler's library (and gnutls, avahi and more under it) is loaded on the first listing or
// print, not at every start of the program: most starts never print through the spooler.
#define ZANVO_CUPS_FUNCTIONS(X)                                                                      \
  X(cupsCancelJob2) X(cupsDoRequest) X(cupsEncryption) X(cupsFinishDocument) X(cupsFreeDests)        \
  X(cupsGetDests2) X(cupsGetOption) X(cupsLastError) X(cupsLastErrorString) X(cupsServer)            \
  X(cupsStartDocument) X(cupsUser) X(cupsWriteRequestData) X(httpAssembleURIf) X(httpClose)          \
  X(httpConnect2) X(ippAddString) X(ippDelete) X(ippFindAttribute) X(ippGetInteger) X(ippNewRequest) \
  X(ippPort)

struct CupsLibrary {
#define ZANVO_CUPS_POINTER(name) decltype(&::name) name = nullptr;
  ZANVO_CUPS_FUNCTIONS(ZANVO_CUPS_POINTER)
#undef ZANVO_CUPS_POINTER
  QString problem;  // why it could not be used; empty when every function was found
};

const CupsLibrary& cupsLibrary() {
  static CupsLibrary lib;
  static std::once_flag once;
  // Listings and prints may run on several threads at once; call_once makes one of them load the
  // library while the others wait. A failed load is remembered as well and not tried again in this
  // run.
  std::call_once(once, [] {
    void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);  // kept for the whole run
    if (!handle) {
      lib.problem = QStringLiteral("The print spooler's library could not be loaded: ") + QString::fromUtf8(dlerror());
      return;
    }
// The first missing function sets the problem and later ones leave it alone. A single gap makes
// cups() refuse the whole library, so callers need not test pointers one by one.
#define ZANVO_CUPS_LOOKUP(name)                                                                   \
  lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                           \
  if (!lib.name && lib.problem.isEmpty())                                                         \
    lib.problem = QStringLiteral("The print spooler's library lacks ") + QStringLiteral(#name);
    ZANVO_CUPS_FUNCTIONS(ZANVO_CUPS_LOOKUP)
#undef ZANVO_CUPS_LOOKUP
  });
  return lib;
}

// The library's functions; throws SpoolerError when it cannot be used.
const CupsLibrary& cups() {
  const CupsLibrary& lib = cupsLibrary();
  if (!lib.problem.isEmpty()) throw SpoolerError(lib.problem);
  return lib;
}

class Connection {
public:
  explicit Connection(const SpoolerServer& server) {
    // With an empty host, both the server and the port come from the library's own settings, and
    // server.port is ignored.
    const QByteArray host = server.host.isEmpty() ? QByteArray(cups().cupsServer()) : server.host.toUtf8();
    const int port = server.host.isEmpty() ? cups().ippPort() : server.port;
    // Connects in blocking mode with a limit of 5000 ms. A failure leaves http_ null instead of
    // throwing, so callers must test get() before using it.
    http_ = cups().httpConnect2(host.constData(), port, nullptr, AF_UNSPEC, cups().cupsEncryption(), 1, 5000, nullptr);
  }
  ~Connection() {
    // http_ is set only after cups() has succeeded, so the call here cannot throw out of the
    // destructor.
    if (http_) cups().httpClose(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  http_t* get() const { return http_; }

private:
  http_t* http_ = nullptr;
};

QString lastError() { return QString::fromUtf8(cups().cupsLastErrorString()); }

// Create-Job on the queue's own URI. (cupsCreateJob looks the queue up again and, for a client
// that is shown device URIs, may ask about the device instead of the queue.)
int createJob(http_t* http, const QByteArray& queue, const QByteArray& title) {
  char uri[HTTP_MAX_URI];
  cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups().ippPort(), "/printers/%s",
                   queue.constData());
  ipp_t* request = cups().ippNewRequest(IPP_OP_CREATE_JOB);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups().cupsUser());
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
  const QByteArray resource = "/printers/" + queue;
  ipp_t* response = cups().cupsDoRequest(http, request, resource.constData());  // frees the request
  int job = 0;
  // The success statuses run from 0 up to IPP_STATUS_OK_CONFLICTING. A refused request, or an
  // answer without a job-id, leaves job at 0, which sendRawToSpooler takes as failure.
  if (response && cups().cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
    if (ipp_attribute_t* id = cups().ippFindAttribute(response, "job-id", IPP_TAG_INTEGER)) job = cups().ippGetInteger(id, 0);
  }
  cups().ippDelete(response);
  return job;
}

std::vector<SpoolerQueue> queuesOn(http_t* http) {
  cups_dest_t* dests = nullptr;
  const int count = cups().cupsGetDests2(http, &dests);
  // A server without queues also gives a count of 0, so the last status decides whether the
  // listing failed or is simply empty.
  if (count == 0 && cups().cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    throw SpoolerError(QStringLiteral("Listing print queues failed: ") + lastError());
  }
  std::vector<SpoolerQueue> queues;
  for (int i = 0; i < count; ++i) {
    const cups_dest_t& d = dests[i];
    if (d.instance) continue;  // an instance is a saved option set of a queue listed anyway
    SpoolerQueue q;
    q.name = QString::fromUtf8(d.name);
    q.info = QString::fromUtf8(cups().cupsGetOption("printer-info", d.num_options, d.options));
    const char* state = cups().cupsGetOption("printer-state", d.num_options, d.options);
    // The state arrives as decimal text, so it is converted before the comparison; a queue that
    // reports none counts as not stopped.
    q.stopped = state && QByteArray(state).toInt() == IPP_PSTATE_STOPPED;
    const char* accepting = cups().cupsGetOption("printer-is-accepting-jobs", d.num_options, d.options);
    // A queue that does not report this attribute is taken to accept jobs.
    q.accepting = !accepting || QByteArray(accepting) == "true";
    queues.push_back(q);
  }
  cups().cupsFreeDests(count, dests);
  return queues;
}

}  // namespace

std::vector<SpoolerQueue> listSpoolerQueues(const SpoolerServer& server) {
  Connection http(server);
  // No spooler running means no spooler printers, not a failure.
  if (!http.get()) return {};
  return queuesOn(http.get());
}

SpoolerSendResult sendRawToSpooler(const QString& queue, const QByteArray& bytes, const QString& title,
                                   const SpoolerServer& server) {
  // Tested before the Connection is made, because its constructor would throw SpoolerError; here
  // an unusable library becomes an ordinary result.
  if (const QString& problem = cupsLibrary().problem; !problem.isEmpty()) return {SpoolerOutcome::notConnected, problem};
  Connection http(server);
  if (!http.get()) return {SpoolerOutcome::notConnected, QStringLiteral("The print spooler is not running")};

  // Only a queue the spooler lists right now, under exactly this name, is used.
  std::vector<SpoolerQueue> queues;
  try {
    queues = queuesOn(http.get());
  } catch (const SpoolerError& e) {
    return {SpoolerOutcome::notConnected, e.message()};
  }
  const SpoolerQueue* target = nullptr;
  for (const auto& q : queues) {
    if (q.name == queue) target = &q;
  }
  if (!target) return {SpoolerOutcome::notConnected, QStringLiteral("No such print queue")};
  if (!target->connected()) {
    return {SpoolerOutcome::notConnected,
            target->stopped ? QStringLiteral("The print queue is stopped") : QStringLiteral("The print queue refuses jobs")};
  }

  const QByteArray name = queue.toUtf8();
  const QByteArray jobTitle = title.toUtf8();
  const int job = createJob(http.get(), name, jobTitle);
  if (job == 0) return {SpoolerOutcome::notDelivered, lastError()};

  // Cancels the job so that an incomplete one does not stay in the queue. The reason is read
  // first, since the cancel request sets a last error of its own.
  auto abandon = [&]() {
    const QString why = lastError();
    cups().cupsCancelJob2(http.get(), name.constData(), job, 0);
    return SpoolerSendResult{SpoolerOutcome::notDelivered, why};
  };
  // CUPS_FORMAT_RAW asks for the bytes to reach the printer unfiltered, and the final 1 marks this
  // as the job's last document.
  if (cups().cupsStartDocument(http.get(), name.constData(), job, jobTitle.constData(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    return abandon();
  }
  if (cups().cupsWriteRequestData(http.get(), bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE) {
    cups().cupsFinishDocument(http.get(), name.constData());
    return abandon();
  }
  if (cups().cupsFinishDocument(http.get(), name.constData()) != IPP_STATUS_OK) return abandon();
  // The spooler has accepted the whole document; whether it has been printed is not known here.
  return {SpoolerOutcome::sent, {}};
}

QFuture<std::vector<SpoolerQueue>> listSpoolerQueuesAsync(const SpoolerServer& server) {
  return runOnWorker([server] { return listSpoolerQueues(server); });
}

QFuture<SpoolerSendResult> sendRawToSpoolerAsync(const QString& queue, const QByteArray& bytes, const QString& title,
                                                 const SpoolerServer& server) {
  // The lambda copies its inputs, so it does not depend on the caller's arguments staying alive.
  return runOnWorker([queue, bytes, title, server] { return sendRawToSpooler(queue, bytes, title, server); });
}

}  // namespace zanvo
