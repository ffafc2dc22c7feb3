#pragma once
// The HTTP connection layer of the local backend: cpp-httplib's server with its own connection
// loop, so that
//   - a request's line and headers are capped in size and count (431) and a body past the cap
//     is refused (413) before it is read: by its Content-Length, or as a chunked body grows;
//   - a connection waits for its next request, body included, without a request worker; a
//     request's line and headers must all come within a few seconds of their first byte, and
//     its body within a time that grows with its length (else 408), so idle or trickling
//     connections cannot take the workers from everyone else;
//   - request workers are a fixed set, and a long answer (a sync stream) leaves that set for its
//     own thread, so open streams never take the workers that answer requests;
//   - every refusal is answered in the error shape of the API the path belongs to.
#include "Workers.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <httplib.h>

namespace zanvo::ls {

struct HttpLimits {
  size_t maxBodyBytes = 1024 * 1024;  // a request body
  size_t maxHeaderBytes = 32 * 1024;  // the request line and every header together
  int maxHeaderCount = 100;
  int workers = 64;                   // threads answering requests (streams have their own)
  int maxStreamsPerUser = 8;          // open sync streams of one account
  int maxStreamsPerShop = 16;         // open sync streams of one shop's accounts together
  int maxStreamsPerAddress = 64;      // open sync streams from one client address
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

struct Connection;
class WaitingRoom;

class HttpFront : public httplib::Server {
public:
  explicit HttpFront(const HttpLimits& limits);
  ~HttpFront() override;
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
  // For an error handler: the current request's body stopped coming before its end.
  static bool bodyFailed();
  // For an error handler: the path of the request being answered, as far as its line was read
  // (httplib leaves the request's own path empty when it refuses the line itself).
  static std::string requestPath();

private:
  friend class WaitingRoom;
  bool process_and_close_socket(socket_t sock) override;
  void serve(std::shared_ptr<Connection> c);    // on a request worker: answers requests while their heads are here
  void park(std::shared_ptr<Connection> c);     // to the waiting room until its next request's head has come
  void handOff(std::shared_ptr<Connection> c);  // from the waiting room to a request worker

  HttpLimits limits_;
  std::mutex poolMu_;
  WorkerPool* pool_ = nullptr;  // owned by httplib while listening
  std::unique_ptr<WaitingRoom> waiting_;
};

}  // namespace zanvo::ls
