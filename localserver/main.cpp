// zanvopos-localserver --port N --data DIR [--demo] [--demo-history] [--sync-window-days N] [--token-ttl SECONDS]
//   [--refresh-reuse-seconds N] [--refresh-token-ttl SECONDS] [--password-rounds N] [--password-checks N] [--reauth-seconds N]
//   [--clock-file FILE] [--signup-limit N] [--login-limit N] [--login-miss-limit N] [--signin-limit N] [--source-limit N]
//   [--workers N] [--max-streams N] [--max-streams-per-user N] [--max-streams-per-shop N] [--max-streams-per-address N]
//   [--max-db-pages N] [--log]
// A local stand-in for the hosted backend and sync service, on 127.0.0.1 only.
#include "Server.h"
#include "platform/db/NumberLocale.h"

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <pthread.h>
#include <sys/stat.h>
#include <cstdio>
#include <thread>

namespace {

// Prints the reason, then the option list, and returns 2 for main to pass on as the exit status,
// so a bad command line can be told from a failed start or run, which gives 1. The reason is
// passed as an argument and not as the format, so a percent sign in an unknown argument prints as
// typed.
int usage(const char* msg) {
  std::fprintf(stderr, "%s\nusage: zanvopos-localserver --port N --data DIR [--demo] [--demo-history] [--sync-window-days N] "
                       "[--token-ttl SECONDS] [--refresh-reuse-seconds N] [--refresh-token-ttl SECONDS] [--password-rounds N] "
                       "[--password-checks N] [--reauth-seconds N] [--clock-file FILE] "
                       "[--signup-limit N] [--login-limit N] [--login-miss-limit N] [--signin-limit N] [--source-limit N] [--workers N] "
                       "[--max-streams N] [--max-streams-per-user N] [--max-streams-per-shop N] [--max-streams-per-address N] [--max-db-pages N] [--log]\n", msg);
  return 2;
}
}  // namespace

// Reads the options left to right, then builds, starts and runs the server. No folder is made and
// no port opened until the whole command line has passed its checks. When a value option is
// repeated, the last one wins.
int main(int argc, char** argv) {
  // Whatever the server writes (database, -wal, -shm, secret) is its user's alone.
  ::umask(077);
  QCoreApplication app(argc, argv);
  // Must come after the QCoreApplication constructor, which on Unix sets the process locale from
  // the environment and would override a choice made earlier.
  zanvo::useCNumberLocale();  // as the program: JSON numbers read the C way
  zanvo::ls::ServerOptions opt;
  bool havePort = false;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    const QString a = args[i];
    // Takes the following argument as an int and moves i past it. It returns false when nothing
    // follows or the text is not a whole int: "--port" at the end, "--port abc" and "--port
    // 3000000000" all fail. A failed parse still writes 0 to the target, so callers must test the
    // result before using the value, as each does by leaving through usage().
    auto next = [&](int* out) {
      bool ok = false;
      if (i + 1 < args.size()) *out = args[++i].toInt(&ok);
      return ok;
    };
    if (a == "--port") {
      if (!next(&opt.port) || opt.port < 0 || opt.port > 65535) return usage("--port needs a number from 0 to 65535");
      havePort = true;
    } else if (a == "--data") {
      if (i + 1 >= args.size()) return usage("--data needs a folder");
      // The next argument is taken as it stands, so "--data --demo" names a folder called --demo
      // and does not turn the demo on.
      opt.dataDir = args[++i];
    } else if (a == "--demo") {
      opt.demo = true;
    } else if (a == "--demo-history") {
      opt.demoHistory = true;
    } else if (a == "--sync-window-days") {
      if (!next(&opt.syncWindowDays) || opt.syncWindowDays < 1) return usage("--sync-window-days needs a positive number");
    } else if (a == "--log") {
      opt.logRequests = true;
    } else if (a == "--token-ttl") {
      if (!next(&opt.tokenTtlSeconds) || opt.tokenTtlSeconds < 1) return usage("--token-ttl needs a positive number");
    } else if (a == "--refresh-reuse-seconds") {
      if (!next(&opt.refreshReuseSeconds) || opt.refreshReuseSeconds < 0) return usage("--refresh-reuse-seconds needs a number, 0 or more");
    } else if (a == "--refresh-token-ttl") {
      // next() writes only through an int pointer, so the value is parsed here and then assigned;
      // the longest lifetime accepted is 2147483647 seconds.
      int ttl = 0;
      if (!next(&ttl) || ttl < 1) return usage("--refresh-token-ttl needs a positive number");
      opt.refreshTtlSeconds = ttl;
    } else if (a == "--password-rounds") {
      if (!next(&opt.passwordRounds) || opt.passwordRounds < 1) return usage("--password-rounds needs a positive number");
    } else if (a == "--password-checks") {
      if (!next(&opt.passwordChecks) || opt.passwordChecks < 1) return usage("--password-checks needs a positive number");
    } else if (a == "--reauth-seconds") {
      if (!next(&opt.reauthSeconds) || opt.reauthSeconds < 0) return usage("--reauth-seconds needs a number, 0 or more");
    } else if (a == "--clock-file") {
      if (i + 1 >= args.size()) return usage("--clock-file needs a file");
      opt.clockFile = args[++i];
    } else if (a == "--login-miss-limit") {
      if (!next(&opt.limits.loginMissesPer10Minutes) || opt.limits.loginMissesPer10Minutes < 1) return usage("--login-miss-limit needs a positive number");
    } else if (a == "--signup-limit") {
      if (!next(&opt.limits.signupsPer10Minutes) || opt.limits.signupsPer10Minutes < 1) return usage("--signup-limit needs a positive number");
    } else if (a == "--login-limit") {
      if (!next(&opt.limits.loginLookupsPerMinute) || opt.limits.loginLookupsPerMinute < 1) return usage("--login-limit needs a positive number");
    } else if (a == "--signin-limit") {
      if (!next(&opt.limits.passwordSignInsPerMinute) || opt.limits.passwordSignInsPerMinute < 1) return usage("--signin-limit needs a positive number");
    } else if (a == "--source-limit") {
      if (!next(&opt.limits.sourceTriesPerMinute) || opt.limits.sourceTriesPerMinute < 1) return usage("--source-limit needs a positive number");
    } else if (a == "--workers") {
      if (!next(&opt.http.workers) || opt.http.workers < 1) return usage("--workers needs a positive number");
    } else if (a == "--max-streams") {
      if (!next(&opt.http.maxStreams) || opt.http.maxStreams < 1) return usage("--max-streams needs a positive number");
    } else if (a == "--max-streams-per-address") {
      if (!next(&opt.http.maxStreamsPerAddress) || opt.http.maxStreamsPerAddress < 1) return usage("--max-streams-per-address needs a positive number");
    } else if (a == "--max-streams-per-shop") {
      if (!next(&opt.http.maxStreamsPerShop) || opt.http.maxStreamsPerShop < 1) return usage("--max-streams-per-shop needs a positive number");
    } else if (a == "--max-streams-per-user") {
      if (!next(&opt.http.maxStreamsPerUser) || opt.http.maxStreamsPerUser < 1) return usage("--max-streams-per-user needs a positive number");
    } else if (a == "--max-db-pages") {
      if (!next(&opt.maxDbPages) || opt.maxDbPages < 1) return usage("--max-db-pages needs a positive number");
    } else {
      // The temporary behind qPrintable lives until the full expression ends, which is after
      // usage() has printed it.
      return usage(qPrintable("unknown argument: " + a));
    }
  }
  // Port 0 is accepted, so the number alone cannot show whether --port was given; havePort does.
  // An empty --data value is refused here too.
  if (!havePort || opt.dataDir.isEmpty()) return usage("--port and --data are required");
  // mkpath also succeeds when the folder already exists. Folders it creates get the umask set
  // above, while an existing one keeps its permissions.
  if (!QDir().mkpath(opt.dataDir)) return usage("cannot create the data folder");

  try {
    zanvo::ls::Server server(opt);
    const int port = server.start();
    // From here on the returned port is the one to announce, as it may differ from the requested
    // one; the failure message names the request.
    if (port <= 0) {
      std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", opt.port);
      return 1;
    }
    // SIGINT/SIGTERM are taken by one thread that stops the server outside signal context.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // sigwait needs its signals blocked in the thread that calls it. The stopper inherits this
    // mask, so the block has to come before the thread is created.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread stopper([&server, set] {
      int sig = 0;
      sigwait(&set, &sig);
      server.stop();
    });
    // A std::thread still joinable when destroyed ends the process, and a join would hang if run()
    // ended without a signal, since sigwait would still be waiting.
    stopper.detach();
    std::printf("anon key: %s\n", qPrintable(server.anonKey()));
    std::printf("listening on http://127.0.0.1:%d\n", port);
    // Stdout is usually fully buffered when it goes to a pipe or file, so without the flush a
    // parent process waiting for these two lines might not see them while run() is busy.
    std::fflush(stdout);
    server.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "localserver failed: %s\n", e.what());
    return 1;
  } catch (const zanvo::ls::ApiError& e) {
    // ApiError carries its text in a JSON body, so it has its own handler; a body without a
    // message prints an empty reason.
    std::fprintf(stderr, "localserver failed: %s\n", qPrintable(e.body.value("message").toString()));
    return 1;
  }
  return 0;
}
