// The backend settings of the .env file before anything uses them: a missing or unreadable
// file, an unset, malformed or plain-http (not this computer) address each name the setting,
// and the part it serves stays off instead of looking like a lost connection.
#include "platform/backend/BackendClient.h"
#include "platform/env/BackendConfig.h"
#include "platform/env/DotEnv.h"
#include "platform/errors/Errors.h"

#include "support/Await.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// An expected problem left empty means that part must come up without one; an empty expected
// reason means the reason is not compared.
struct Case {
  const char* what;
  const char* file;  // the .env text; nullptr: no file; "<dir>": a folder where the file should be
  std::optional<ConfigProblem> backend;
  std::optional<ConfigProblem> sync;
};

const char* kGood = "SUPABASE_ANON_KEY=key\nPOWERSYNC_URL=https://sync.example.com\n";

}  // namespace

TEST(BackendConfig, EachBadSettingIsNamedAndKeepsItsPartOff) {
  const QString good = kGood;
  // The two parts are judged apart: a refused sync address leaves the backend without a problem.
  // An unset or placeholder sync address is no problem, while a placeholder key is one.
  // "htps//x.supabase.co" has no colon after its scheme, so it is not an https address.
  const Case cases[] = {
      {"missing file", nullptr, ConfigProblem{".env", ""}, {}},
      {"unreadable file", "<dir>", ConfigProblem{".env", ""}, {}},
      {"placeholder key", "SUPABASE_URL=https://x.supabase.co\nSUPABASE_ANON_KEY=REPLACE_ME_KEY\n",
       ConfigProblem{"SUPABASE_ANON_KEY", "missing or unset"}, {}},
      {"malformed url", "SUPABASE_URL=htps//x.supabase.co\nSUPABASE_ANON_KEY=key\n",
       ConfigProblem{"SUPABASE_URL", ""}, {}},
      {"http to another machine", "SUPABASE_URL=http://10.0.0.5:8000\nSUPABASE_ANON_KEY=key\n",
       ConfigProblem{"SUPABASE_URL", ""}, {}},
      {"http sync to another machine", "SUPABASE_URL=https://x.supabase.co\nSUPABASE_ANON_KEY=key\nPOWERSYNC_URL=http://sync.example.com\n",
       {}, ConfigProblem{"POWERSYNC_URL", ""}},
      {"loopback in every spelling", "SUPABASE_URL=http://127.0.0.1:54321\nSUPABASE_ANON_KEY=key\nPOWERSYNC_URL=http://[::1]:8080\n", {}, {}},
      {"https elsewhere", "SUPABASE_URL=https://x.supabase.co\nSUPABASE_ANON_KEY=key\nPOWERSYNC_URL=https://sync.example.com\n", {}, {}},
      {"placeholder sync address is local-only, not refused",
       "SUPABASE_URL=https://x.supabase.co\nSUPABASE_ANON_KEY=key\nPOWERSYNC_URL=REPLACE_ME\n", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no .env from the case before is left to be read.
    QTemporaryDir dir;
    const QString path = dir.filePath(".env");
    // A folder named .env exists but cannot be read as a file; a null `file` takes neither branch,
    // so nothing is created.
    if (c.file && QString(c.file) == "<dir>") {
      ASSERT_TRUE(QDir().mkpath(path));
    } else if (c.file) {
      // The destructor closes `f` at the end of this branch, which writes out buffered text before
      // the settings are read.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.file);
    }
    FileEnvSource source(path);
    const BackendConfig config = readBackendConfig(source);
    // An ASSERT, because the problem is dereferenced below; a mismatch ends the whole test, not
    // just this case.
    ASSERT_EQ(config.backendProblem.has_value(), c.backend.has_value());
    if (c.backend) {
      EXPECT_EQ(config.backendProblem->setting, c.backend->setting);
      if (!c.backend->reason.isEmpty()) {
        EXPECT_EQ(config.backendProblem->reason, c.backend->reason);
      }
      const QString line = configProblemLine(*config.backendProblem);
      EXPECT_TRUE(line.contains("not set up to reach its backend")) << line.toStdString();
      EXPECT_TRUE(line.contains(c.backend->setting)) << line.toStdString();
      // The setting's name alone does not say where the file was looked for, so the line must hold
      // the full path.
      if (c.backend->setting == ".env") {
        EXPECT_TRUE(line.contains(path)) << line.toStdString();
      }
      // The client that stands in says the same to whoever calls it, never "no connection".
      PlaceholderBackendClient client(config.backendProblem->setting, config.backendProblem->reason);
      // The sign-in has to end in BackendNotConfiguredError: returning normally is a failure, and
      // an exception of another type is not caught here.
      try {
        test::await(client.signInWithPassword("a", "b"));
        ADD_FAILURE() << "signed in without a backend";
      } catch (const BackendNotConfiguredError& e) {
        EXPECT_EQ(e.setting(), c.backend->setting);
      }
    }
    ASSERT_EQ(config.syncProblem.has_value(), c.sync.has_value());
    if (c.sync) {
      EXPECT_EQ(config.syncProblem->setting, "POWERSYNC_URL");
      // A refused address is dropped, not handed on beside its problem.
      EXPECT_TRUE(config.syncUrl.isEmpty());
      EXPECT_TRUE(configProblemLine(*config.syncProblem).contains("POWERSYNC_URL"));
    }
  }
}

TEST(BackendConfig, CrashReportAddressMustBeHttpsUnlessLoopback) {
  struct Dsn {
    const char* dsn;
    // True when no problem is expected. That includes a blank address: "  " is trimmed to empty
    // text and not reported.
    bool used;
  };
  for (const Dsn& d : {Dsn{"https://k@o1.ingest.sentry.io/42", true}, Dsn{"http://k@sentry.example.com/42", false},
                       Dsn{"http://k@localhost:9000/1", true}, Dsn{"  ", true}, Dsn{"sentry dsn", false}}) {
    SCOPED_TRACE(d.dsn);
    std::optional<ConfigProblem> problem;
    const QString used = checkedSentryDsn(d.dsn, &problem);
    EXPECT_EQ(problem.has_value(), !d.used);
    // Blank and refused addresses both come back empty, so `problem` is what tells them apart.
    EXPECT_EQ(used, d.used ? QString(d.dsn).trimmed() : QString());
    if (problem) {
      EXPECT_TRUE(configProblemLine(*problem).contains("SENTRY_DSN"));
    }
  }
}

TEST(BackendConfig, LoopbackHosts) {
  for (const char* h : {"127.0.0.1", "127.8.9.10", "::1", "[::1]", "localhost", "LOCALHOST"}) EXPECT_TRUE(isLoopbackHost(h)) << h;
  for (const char* h : {"10.0.0.1", "128.0.0.1", "example.com", "localhost.example.com", "::2", "",
                        "shop.localhost", "a.b.localhost", "localhost.", "127.0.0.1.nip.io"})
    EXPECT_FALSE(isLoopbackHost(h)) << h;
}
