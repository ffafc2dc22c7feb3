#pragma once
// What the sign-in benchmarks share: the local backend with a signed-up shop, and one start of
// the program on a fresh folder up to the filled-in login screen, then closed as a restart does.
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

namespace zanvo::bench {

using zanvo::test::LocalServerProcess;

inline const QString kPhone = QStringLiteral("03215550001");
inline const QString kPassword = QStringLiteral("Kiryana123");

inline double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs the event loop until `done`; false when the safety net of `timeoutMs` ran out first. It
// sleeps in the loop between events (a timer wakes it now and then), so the CPU time measured is
// the program's, not a busy wait's.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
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

// The backend with one signed-up shop and its starter products, started once; `more` adds what a
// benchmark's shop holds besides (with the owner's access token and the shop's id).
struct Backend {
  LocalServerProcess server;
  QString error;
  // Whom the program signs in as.
  QString phone = kPhone;
  QString password = kPassword;

  // The demo shop as the backend seeds it: `extraArgs` picks its history and sync window
  // (e.g. {"--demo-history", "--sync-window-days", "90"}); the owner signs in.
  struct Demo {
    QStringList extraArgs;
  };
  explicit Backend(const Demo& demo) {
    LocalServerProcess::Options o;
    o.binary = QCoreApplication::applicationDirPath() + "/zanvopos-localserver";
    o.demo = true;
    o.passwordRounds = 0;
    o.extraArgs = QStringList{"--signin-limit", "1000000", "--login-limit", "1000000", "--source-limit", "1000000"} +
                  demo.extraArgs;
    phone = QString::fromLatin1(LocalServerProcess::kDemoOwnerPhone);
    password = QString::fromLatin1(LocalServerProcess::kDemoOwnerPassword);
    if (!server.start(o)) error = "the local backend did not start (build zanvopos-localserver): " + server.log();
  }

  explicit Backend(const std::function<QString(LocalServerProcess&, const QString& token, const QString& shopId)>& more = {}) {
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
    if (ids.isEmpty() || seeded.status != 200) {
      error = "the starter products were not added: " + QString::fromUtf8(seeded.body);
      return;
    }
    if (more) {
      const auto me = server.get("/rest/v1/users?select=shop_id", owner.accessToken).json().array();
      const QString shopId = me.isEmpty() ? QString() : me.at(0).toObject().value("shop_id").toString();
      error = shopId.isEmpty() ? QStringLiteral("the owner's shop was not found") : more(server, owner.accessToken, shopId);
    }
  }
};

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
    QTest::keyClicks(login->identifierField(), b.phone);
    QTest::keyClicks(login->passwordField(), b.password);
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

// The main of a sign-in benchmark: the program's allocator, offscreen, the shop's time zone.
inline int signInBenchMain(int argc, char** argv) {
  useProgramAllocator();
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

}  // namespace zanvo::bench
