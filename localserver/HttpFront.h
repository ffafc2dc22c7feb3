#pragma once
// The HTTP connection layer of the local backend: cpp-httplib's server with its own connection
// loop, so that
//   - a request's line and headers are capped in size and count (431) and a body past the cap
//     is refused (413) before it is read: by its Content-Length, or as a chunked body grows;
//   - request workers are a fixed set, and a long answer (a sync stream) leaves that set for its
//     own thread, so open streams never take the workers that answer requests;
//   - every refusal is answered in the error shape of the API the path belongs to.
#include "Workers.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <string>

#include <httplib.h>

namespace zanvo::ls {

struct HttpLimits {
  size_t maxBodyBytes = 1024 * 1024;  // a request body
  size_t maxHeaderBytes = 32 * 1024;  // the request line and every header together
  int maxHeaderCount = 100;
  int workers = 64;                   // threads answering requests (streams have their own)
  int maxStreamsPerUser = 8;          // open sync streams of one account
  int maxStreams = 128;               // open sync streams in all
};

// The APIs served on the one port, each with its own error shape.
enum class Api { Auth, Data, Functions, Sync, Other };
Api apiOf(const std::string& path);

// An error answer in the shape of `api`: the auth service's {code, error_code, msg}, the data
// API's {code, message, details, hint}, the edge functions' {code, error} or the sync
// service's {error: {code, description}}. `code` is the auth/edge/sync code; `pgCode` the
// SQLSTATE-style code of the data API.
QJsonObject errorBody(Api api, int status, const QString& code, const QString& pgCode, const QString& message);

class HttpFront : public httplib::Server {
public:
  explicit HttpFront(const HttpLimits& limits);
  const HttpLimits& limits() const { return limits_; }
  // Binds 127.0.0.1:`port` (0: a free one) with room for a burst of new connections; answers
  // the port, or -1.
  int bindLoopback(int port);

  // For a handler on the current connection: the long answer it sets up (a stream) runs
  // outside the request workers until the answer is done (the returned function, to be
  // called once from the answer's releaser).
  std::function<void()> detachFromWorkers();
  // For a stream's content provider: the client of the current connection has gone.
  static bool peerClosed();
  // For a handler: the connection closes after this answer (a refused stream's client would
  // otherwise hold a worker while its connection idles).
  static void closeAfterResponse(httplib::Response& res);
  // For the request log: the status the connection answered itself (413, 431), or 0.
  static int refusedStatus();

private:
  bool process_and_close_socket(socket_t sock) override;

  HttpLimits limits_;
  WorkerPool* pool_ = nullptr;  // owned by httplib while listening
};

}  // namespace zanvo::ls
