// Sign-in to home, end to end, as the program does it: start-up over a fresh local folder (an
// empty database, no session), the real login screen (offscreen), the phone and password typed,
// then timed from the click on Sign in to the home page painted with the first sync of the shop
// complete (a paint of the home page seen, and what the event loop had queued then painted too). The shop is a small one as sign-up leaves it: the owner, the categories of its
// business type and the starter products, from the local backend started once with its own
// password rounds (the sign-in pays the server's key derivation as a user does).
//
// Reported: the wall time of each sign-in (the benchmark's time), the CPU time this process spent
// on it (`client_cpu_ms`, every thread of the program's side; the server is another process), and
// the wall time split at the moment the session arrives (`to_session_ms`, `session_to_home_ms`).
#include "app/PosApp.h"
#include "app/Startup.h"
#include "app/ZanvoApplication.h"
#include "data/shared/Store.h"
#include "data/sync/SyncLifecycle.h"
#include "features/auth/LoginScreen.h"
#include "i18n/LocaleSettings.h"
#include "platform/backend/HttpBackendClient.h"
#include "platform/env/DotEnv.h"
#include "platform/prefs/Preferences.h"
#include "support/LocalServerProcess.h"
#include "support/ProgramAllocator.h"
#include "ui/router/Router.h"
#include "ui/shell/AppShell.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <memory>

using namespace zanvo;
using zanvo::test::LocalServerProcess;

namespace {

const QString kPhone = QStringLiteral("03215550001");
const QString kPassword = QStringLiteral("Kiryana123");

double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs the event loop until `done`; false when the safety net of `timeoutMs` ran out first. It
// sleeps in the loop between events (a timer wakes it now and then), so the CPU time measured is
// the program's, not a busy wait's.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
  QTimer wake;
  wake.start(50);
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Counts the paint events of widgets inside a screen whose class name ends with `screen`.
class ScreenPaints : public QObject {
public:
  explicit ScreenPaints(QByteArray screen) : screen_(std::move(screen)) { qApp->installEventFilter(this); }
  ~ScreenPaints() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    for (QObject* p = o; p; p = p->parent())
      if (QByteArray(p->metaObject()->className()).endsWith(screen_)) {
        ++count;
        break;
      }
    return false;
  }
  int count = 0;

private:
  QByteArray screen_;
};

// The backend with one signed-up shop and its starter products, started once.
struct Backend {
  LocalServerProcess server;
  QString error;

  Backend() {
    LocalServerProcess::Options o;
    o.binary = QCoreApplication::applicationDirPath() + "/zanvopos-localserver";
    o.passwordRounds = 0;  // the server's own, as a user meets it
    o.extraArgs = {"--signin-limit", "1000000", "--login-limit", "1000000", "--source-limit", "1000000"};
    if (!server.start(o)) {
      error = "the local backend did not start (build zanvopos-localserver): " + server.log();
      return;
    }
    const auto signup = server.function(
        "signup-shop", {{"password", kPassword}, {"owner_name", "Bilal"}, {"owner_phone", kPhone},
                        {"owner_cnic", "42101-1112223-5"}, {"business_name", "Bilal Kiryana"}, {"business_type", "kiryana"},
                        {"city", "Multan"}});
    if (signup.status != 200) {
      error = "sign-up failed: " + QString::fromUtf8(signup.body);
      return;
    }
    const auto owner = server.signIn(signup.object().value("login_email").toString(), kPassword);
    QJsonArray ids;
    for (const auto& t :
         server.get("/rest/v1/global_product_templates?select=id&business_type_id=eq.kiryana", owner.accessToken).json().array())
      ids.append(t.toObject().value("id"));
    const auto seeded = server.rpc("seed_shop_products", {{"p_template_ids", ids}}, owner.accessToken);
    if (ids.isEmpty() || seeded.status != 200) error = "the starter products were not added: " + QString::fromUtf8(seeded.body);
  }
};

Backend& localBackend() {
  static Backend b;
  return b;
}

// One start of the program on a fresh folder, up to the login screen with the fields filled.
struct Program {
  QTemporaryDir dir;
  std::unique_ptr<app::Startup> startup;
  app::PosApp* posApp = nullptr;
  QPushButton* signInButton = nullptr;

  bool start(Backend& b) {
    SyncLifecycle::resetForTests();
    setLocalStore(nullptr);
    setPreferences(std::make_shared<InMemoryPreferences>());
    LocaleSettings::instance().setLocale(AppLocale::en);
    auto env = std::make_shared<FakeEnvSource>();
    env->values = {{"SUPABASE_URL", b.server.baseUrl()},
                   {"SUPABASE_ANON_KEY", b.server.anonKey()},
                   {"POWERSYNC_URL", b.server.baseUrl()}};
    setEnvSource(env);
    app::StartupOptions o;
    o.dbFolder = dir.path();
    const QString sessionFile = dir.filePath("auth_session.json");
    o.makeBackend = [sessionFile](const QString& url, const QString& key) {
      HttpBackendClient::Options c;
      c.url = url;
      c.anonKey = key;
      c.sessionFile = sessionFile;
      return std::make_shared<HttpBackendClient>(c);
    };
    startup = std::make_unique<app::Startup>(o);
    QCoro::waitFor(startup->run());
    posApp = qobject_cast<app::PosApp*>(startup->window());
    if (!posApp) return false;
    features::LoginScreen* login = nullptr;
    if (!spinUntil([&] {
          return posApp->router().location() == "/login" && (login = posApp->findChild<features::LoginScreen*>()) &&
                 login->isVisible();
        }))
      return false;
    QTest::keyClicks(login->identifierField(), kPhone);
    QTest::keyClicks(login->passwordField(), kPassword);
    signInButton = login->findChild<QPushButton*>("signInButton");
    return signInButton != nullptr;
  }

  bool homeShownAndSynced() const {
    if (posApp->router().location() != "/home" || !posApp->shell() || !posApp->shell()->isVisible()) return false;
    return hasLocalStore() && localStore().status().hasSynced.value_or(false);
  }

  // The sign-in may go on after home is shown (the login time written, then synced back): let
  // it end, so nothing of it outlives the store, then close everything as a restart does.
  void stop(const QDateTime& clickedAt) {
    const auto session = backend().currentSession();
    if (hasLocalStore() && session) {
      const QString userId = session->user.id;
      spinUntil(
          [&] {
            auto row = localStore().getOptional("SELECT last_login_at FROM users WHERE id = ?", {userId});
            return row && QDateTime::fromString(row->text("last_login_at"), Qt::ISODateWithMs) >= clickedAt;
          },
          30000);
    }
    if (hasLocalStore()) QCoro::waitFor(localStore().disconnect());
    startup->releaseForRestart();
    QCoreApplication::processEvents();
    SyncLifecycle::resetForTests();
    setLocalStore(nullptr);
    setBackend(std::make_shared<PlaceholderBackendClient>());
    setEnvSource(nullptr);
  }
};

void BM_SignInToHome(benchmark::State& state) {
  Backend& b = localBackend();
  if (!b.error.isEmpty()) {
    state.SkipWithError(b.error.toStdString().c_str());
    for (auto _ : state) {
    }
    return;
  }
  double cpuSum = 0, sessionSum = 0, afterSum = 0;
  int runs = 0;
  for (auto _ : state) {
    Program program;
    if (!program.start(b)) {
      state.SkipWithError("the login screen was not shown");
      break;
    }
    const QDateTime clickedAt = QDateTime::currentDateTimeUtc();
    QElapsedTimer wall;
    const double cpu0 = cpuMs();
    wall.start();
    QTest::mouseClick(program.signInButton, Qt::LeftButton);
    // The moment the session is there splits the wait: before it the server's (the identity
    // look-up, the password's key derivation), after it mostly the program's (the first sync,
    // the home page built).
    double sessionMs = -1;
    ScreenPaints homePaints("DashboardScreen");
    const bool home = spinUntil([&] {
      if (sessionMs < 0 && backend().currentSession()) sessionMs = double(wall.nsecsElapsed()) / 1e6;
      return program.homeShownAndSynced() && homePaints.count > 0;
    });
    // What the last delivery asked to be painted is painted before the clock stops.
    QCoreApplication::processEvents();
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpu = cpuMs() - cpu0;
    if (!home) {
      program.stop(clickedAt);
      state.SkipWithError("home with the first sync complete was not reached");
      break;
    }
    state.SetIterationTime(wallMs / 1000.0);
    cpuSum += cpu;
    sessionSum += sessionMs;
    afterSum += wallMs - sessionMs;
    ++runs;
    program.stop(clickedAt);
  }
  const double n = std::max(runs, 1);
  state.counters["client_cpu_ms"] = cpuSum / n;
  state.counters["to_session_ms"] = sessionSum / n;
  state.counters["session_to_home_ms"] = afterSum / n;
}
BENCHMARK(BM_SignInToHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  zanvo::bench::useProgramAllocator();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("TZ")) {
    qputenv("TZ", "Asia/Karachi");
    tzset();
  }
  app::ZanvoApplication app(argc, argv);
  QCoreApplication::setOrganizationName("ZanvoPOS");
  QCoreApplication::setApplicationName("zanvopos-bench");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
