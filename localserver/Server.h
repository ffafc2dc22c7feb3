#pragma once
// The HTTP front of the local backend: routes /auth/v1, /rest/v1, /functions/v1 and the
// sync service's /sync/stream and /write-checkpoint2.json on one port of 127.0.0.1.
#include "Auth.h"
#include "Functions.h"
#include "HttpFront.h"
#include "Rest.h"
#include "Store.h"

#include <atomic>
#include <memory>

namespace zanvo::ls {

struct ServerOptions {
  int port = 0;
  QString dataDir;
  bool demo = false;
  bool demoHistory = false;  // the demo shop's 150 days of trading
  int syncWindowDays = 0;    // sales older than this are not synced (0: all are)
  int tokenTtlSeconds = 3600;
  int refreshReuseSeconds = 10;                  // a refresh token's answer may be asked again this soon
  qint64 refreshTtlSeconds = 30LL * 24 * 3600;   // a refresh token unused this long is dead
  int passwordRounds = 600000;                   // PBKDF2 rounds of new password hashes
  int reauthSeconds = 300;                       // a password change needs a sign-in this recent
  int passwordChecks = 4;                        // password key derivations at once
  QString clockFile;  // for tests: a file holding seconds to add to the system clock
  int keepAliveSeconds = 20;
  bool logRequests = false;
  Limits limits;
  HttpLimits http;
  int maxDbPages = 0;  // for tests: caps the database (PRAGMA max_page_count) to try a full disk
};

class Server {
public:
  explicit Server(ServerOptions options);
  ~Server();
  // Opens the data, binds the port and answers the bound port (or -1).
  int start();
  void run();  // blocks until stop()
  void stop();
  const QString& anonKey() const { return auth_.anonKey(); }

private:
  void routes();
  Actor requireApiCaller(const httplib::Request& req);
  void handleSyncStream(const httplib::Request& req, httplib::Response& res);

  ServerOptions options_;
  Store store_;
  Auth auth_;
  Rest rest_;
  Functions functions_;
  std::unique_ptr<HttpFront> http_;
  StreamSlots streams_;
  std::atomic<bool> stopping_{false};
};

}  // namespace zanvo::ls
