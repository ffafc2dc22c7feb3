// Start-up when the data cannot simply be used: a damaged database with changes that never
// reached the server, a data folder that cannot hold the file, a second copy of the program on
// the same data, a restart under a wrapper that waits on the first process, .env settings that
// keep the backend off, and the modes of what the program writes. The last three start the real
// program binary.
#include "app/LocalDbError.h"
#include "app/Startup.h"
#include "data/shared/AppSchema.h"
#include "data/shared/Store.h"
#include "data/sync/SyncLifecycle.h"
#include "features/auth/LoginScreen.h"
#include "features/splash/StartupScreens.h"
#include "i18n/LocaleSettings.h"
#include "i18n/Strings.h"
#include "platform/db/UnsentChanges.h"
#include "platform/backend/HttpBackendClient.h"
#include "platform/env/DotEnv.h"
#include "platform/host/HostBridge.h"
#include "platform/log/Console.h"
#include "support/TestUtil.h"
#include "StartupHarness.h"
#include "support/gui/LayoutCheck.h"

#include "support/Await.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace zanvo;
using namespace zanvo::app;
using namespace zanvo::features;

namespace {

class StartupSafety : public test::StartupHarness {
protected:
  StartupOptions options(const QString& folder) {
    StartupOptions o;
    o.dbFolder = folder;
    o.showWindows = false;
    return o;
  }
  QTemporaryDir dir;
};

enum class Damage { middlePages, randomStart, truncated };

// The program's file with three unsent changes (three customers added), then a few thousand
// pages of archived sales, which are local-only and queue nothing. Returns the queue's entries.
QStringList writeShopWithUnsentChanges(const QString& path) {
  QStringList queue;
  {
    auto store = LocalStore::open(path, appSchema());
    for (int i = 1; i <= 3; ++i)
      store->execute("INSERT INTO customers(id, shop_id, name) VALUES (?, 's1', ?)", {QString("c%1").arg(i), QString("Customer %1").arg(i)});
    store->writeTransaction([](SqlExecutor& tx) {
      for (int i = 0; i < 2000; ++i)
        tx.execute("INSERT INTO archived_sales(id, shop_id, notes) VALUES (?, 's1', ?)", {QString::number(i), QString(3000, 'n')});
    });
    for (const Row& r : store->getAll("SELECT data FROM ps_crud ORDER BY id")) queue << r.text("data");
    EXPECT_TRUE(store->checkpointTruncate());
  }
  return queue;
}

void damage(const QString& path, Damage kind) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const qint64 pages = f.size() / 4096;
  if (kind == Damage::middlePages) {
    ASSERT_TRUE(f.seek((pages / 2 - 10) * 4096));
    f.write(QByteArray(20 * 4096, char(0xa5)));
  } else if (kind == Damage::randomStart) {
    QByteArray noise(8 * 4096, 0);
    QRandomGenerator gen(7);
    for (char& c : noise) c = char(gen.bounded(256));
    f.write(noise);
  } else {
    ASSERT_TRUE(f.resize(f.size() * 2 / 5));
  }
}

}  // namespace

// The screen says how many changes had not reached the server (or that they could not be
// counted) instead of "safe on the server"; its reset carries the whole ones into the new file's
// queue and names the set-aside file for the rest.
TEST_F(StartupSafety, DamagedDatabaseCountsItsUnsentChangesAndCarriesThemOver) {
  struct Case {
    const char* what;
    Damage damage;
    qint64 carried;  // -1: could not be counted
  };
  for (const Case& c : {Case{"20 overwritten middle pages", Damage::middlePages, 3},
                        Case{"random bytes where the file begins", Damage::randomStart, -1},
                        Case{"file cut to two fifths", Damage::truncated, 3}}) {
    SCOPED_TRACE(c.what);
    SyncLifecycle::resetForTests();
    setLocalStore(nullptr);
    host->restarts = 0;
    QTemporaryDir data;
    const QString db = QDir(data.path()).filePath("pos_app.db");
    const QStringList queue = writeShopWithUnsentChanges(db);
    ASSERT_EQ(queue.size(), 3);
    damage(db, c.damage);

    Startup s(options(data.path()));
    QCoro::waitFor(s.run());
    ASSERT_EQ(s.root(), RootKind::localDbError);
    auto* screen = qobject_cast<LocalDbErrorScreen*>(s.window());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->variant(), LocalDbErrorScreen::Variant::damaged);
    const QString body = screen->bodyText();
    EXPECT_FALSE(body.contains(t().startup.dbDamagedSafe)) << body.toStdString();
    if (c.carried > 0) {
      EXPECT_TRUE(body.contains(t().startup.dbUnsentCount({.count = "3"}))) << body.toStdString();
      EXPECT_TRUE(body.contains(t().startup.dbUnsentCarried({.count = "3"}))) << body.toStdString();
    } else {
      EXPECT_TRUE(body.contains(t().startup.dbUnsentUnknown)) << body.toStdString();
    }

    screen->resetButton()->click();
    test::drainEvents();
    EXPECT_EQ(host->restarts, 1);
    const QStringList aside = QDir(data.path()).entryList({"pos_app.db.unreadable-*"}, QDir::Files);
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_TRUE(body.contains(aside.front())) << body.toStdString();
    // What the new run starts from: the carried changes in the queue, nothing else.
    QStringList carried;
    if (QFile::exists(db)) {
      auto fresh = LocalStore::open(db, appSchema());
      for (const Row& r : fresh->getAll("SELECT data FROM ps_crud ORDER BY id")) carried << r.text("data");
      EXPECT_EQ(fresh->get("SELECT count(*) AS n FROM customers").integer("n"), 0);
    }
    EXPECT_EQ(carried, c.carried > 0 ? queue : QStringList());
  }
}

// A data folder that cannot hold the file (here: its path runs through a file, which even the
// superuser cannot write into) is a permissions problem: the screen says so and names the
// path, and its one button restarts without moving anything.
TEST_F(StartupSafety, AFolderThatCannotHoldTheDatabaseIsNoDamageAndOffersNoWipe) {
  QFile blocker(dir.filePath("data"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString folder = dir.filePath("data/zanvopos");
  Startup s(options(folder));
  QCoro::waitFor(s.run());
  ASSERT_EQ(s.root(), RootKind::localDbError);
  auto* screen = qobject_cast<LocalDbErrorScreen*>(s.window());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->variant(), LocalDbErrorScreen::Variant::readOnly);
  EXPECT_TRUE(screen->bodyText().contains(QDir(folder).filePath("pos_app.db"))) << screen->bodyText().toStdString();
  EXPECT_EQ(screen->resetButton()->text(), t().startup.reopen);
  EXPECT_FALSE(screen->bodyText().contains(t().startup.dbReset));
  screen->resetButton()->click();
  test::drainEvents();
  EXPECT_EQ(host->restarts, 1);
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.unreadable-*"}, QDir::AllEntries).isEmpty());
  EXPECT_TRUE(QFile::exists(dir.filePath("data")));
}

// .env problems at start-up: the console line names the setting, and sign-in then says the
// program is not set up (not "no internet").
TEST_F(StartupSafety, EnvProblemsAreNamedOnTheConsoleAndAtSignIn) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no file; "<dir>": a folder in its place
    const char* setting;
    const char* line;  // a part of the console line
  };
  const Case cases[] = {
      {"missing file", nullptr, ".env", "could not be read"},
      {"unreadable file", "<dir>", ".env", "could not be read"},
      {"malformed url", "SUPABASE_URL=htps//x.supabase.co\nSUPABASE_ANON_KEY=key\n", "SUPABASE_URL", "not a valid"},
      {"http to another machine", "SUPABASE_URL=http://192.168.1.20:8000\nSUPABASE_ANON_KEY=key\n", "SUPABASE_URL",
       "must use https://"},
      {"placeholder key", "SUPABASE_URL=https://x.supabase.co\nSUPABASE_ANON_KEY=REPLACE_ME\n", "SUPABASE_ANON_KEY",
       "missing or unset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyncLifecycle::resetForTests();
    setLocalStore(nullptr);
    lines.clear();
    QTemporaryDir data;
    const QString path = QDir(data.path()).filePath(".env");
    if (c.file && QString(c.file) == "<dir>") ASSERT_TRUE(QDir().mkpath(path));
    else if (c.file) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.file);
    }
    setEnvSource(std::make_shared<FileEnvSource>(path));
    Startup s(options(data.path()));
    QCoro::waitFor(s.run());
    EXPECT_EQ(s.root(), RootKind::posApp);
    QString named;
    for (const QString& l : lines)
      if (l.contains("not set up to reach its backend")) named = l;
    EXPECT_TRUE(named.contains(c.setting)) << lines.join("\n").toStdString();
    EXPECT_TRUE(named.contains(c.line)) << named.toStdString();
    try {
      test::await(backend().signInWithPassword("03001112222", "owner123"));
      ADD_FAILURE() << "signed in without a backend";
    } catch (const AuthError& e) {
      const QString message = loginErrorMessage(e);
      // The file itself missing is said as such, not as a setting inside it.
      EXPECT_EQ(message, QString(c.setting) == ".env" ? t().common.error.notConfiguredFile
                                                      : t().common.error.notConfigured({.setting = c.setting}));
      EXPECT_NE(message, t().common.error.offline);
    }
  }
}

// A well-formed address where nothing listens (the local server not started, a wrong port) is
// not being offline: the login page says to check the setting, naming the address, and the
// console says it once however often the loops retry.
TEST_F(StartupSafety, AnAddressWhereNothingListensIsNamedAtSignInNotCalledOffline) {
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }  // closed again: the port now refuses
  const QString address = "http://127.0.0.1:" + QString::number(port);
  HttpBackendClient::Options o;
  o.url = address;
  o.anonKey = "key";
  setBackend(std::make_shared<HttpBackendClient>(o));
  LoginScreen screen;
  screen.resize(800, 600);
  screen.show();
  for (int attempt = 0; attempt < 2; ++attempt) {
    QTest::keyClicks(screen.identifierField(), "03001112222");
    QTest::keyClicks(screen.passwordField(), "owner123");
    QTest::mouseClick(screen.findChild<QPushButton*>("signInButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !screen.busy() && screen.errorText().has_value(); }, 180000));
    EXPECT_EQ(screen.errorText(), t().common.error.serverRefused({.address = address}));
    screen.identifierField()->clear();
    screen.passwordField()->clear();
  }
  // The sign-in call itself (past the number lookup) is told apart the same way.
  try {
    test::await(backend().signInWithPassword("owner@shop.test", "owner123"));
    ADD_FAILURE() << "signed in with nothing listening";
  } catch (const AuthError& e) {
    EXPECT_EQ(loginErrorMessage(e), t().common.error.serverRefused({.address = address}));
  }
  EXPECT_EQ(lines.filter("Nothing answers at " + address).size(), 1) << lines.join("\n").toStdString();
}

// The start-up screens in the three languages at the two window sizes, with real details.
TEST_F(StartupSafety, StartupScreensFitInEveryLanguage) {
  LocalDbErrorScreen::Details details;
  details.dbPath = "/home/kiryana/.local/share/ZanvoPOS/zanvopos/pos_app.db";
  details.asideName = "pos_app.db.unreadable-20261215-101500";
  details.unsent = {.found = 12, .carried = 9, .complete = false};
  for (const AppLocale locale : {AppLocale::en, AppLocale::urLatn, AppLocale::ur}) {
    LocaleSettings::instance().setLocale(locale);
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      std::vector<std::unique_ptr<QWidget>> screens;
      using V = LocalDbErrorScreen::Variant;
      for (V v : {V::damaged, V::readOnly, V::failed, V::diskFull})
        screens.emplace_back(new LocalDbErrorScreen(v, "database disk image is malformed", details, [] {}));
      screens.emplace_back(new LocalDbErrorScreen(V::damaged, "file is not a database",
                                                  LocalDbErrorScreen::Details{details.dbPath, details.asideName, {}}, [] {}));
      screens.emplace_back(new AlreadyOpenScreen([] {}));
      for (auto& w : screens) {
        w->setLayoutDirection(locale == AppLocale::ur ? Qt::RightToLeft : Qt::LeftToRight);
        w->resize(size);
        w->show();
        test::drainEvents();
        const QStringList problems = zanvo::testing::layoutProblems(w.get());
        EXPECT_TRUE(problems.isEmpty()) << w->objectName().toStdString() << " " << size.width() << " "
                                        << problems.join("; ").toStdString();
      }
    }
  }
  LocaleSettings::instance().setLocale(AppLocale::en);
}

// ---- the real program ----

namespace {

struct Home {
  QTemporaryDir dir;
  QProcessEnvironment env() const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("HOME", dir.path());
    e.insert("XDG_DATA_HOME", dir.path() + "/.local/share");
    e.insert("XDG_CONFIG_HOME", dir.path() + "/.config");
    e.insert("XDG_CACHE_HOME", dir.path() + "/.cache");
    e.insert("ZANVOPOS_ENV_FILE", dir.path() + "/none.env");
    e.remove("ZANVOPOS_EXIT_AFTER_FIRST_PAINT");
    e.remove("ZANVOPOS_RESTART_ONCE");
    return e;
  }
  QString dataFolder() const { return dir.path() + "/.local/share/ZanvoPOS/zanvopos"; }
  QString settingsFolder() const { return dir.path() + "/.config/ZanvoPOS"; }
};

int modeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return int(st.st_mode & 07777);
}

}  // namespace

// A second copy on the same data shows the already-open screen; the first keeps its data.
TEST(ProgramBinary, ASecondCopyOnTheSameDataShowsTheAlreadyOpenScreen) {
  Home home;
  QProcess first;
  first.setProcessEnvironment(home.env());
  first.start(ZANVO_APP_BIN, {});
  ASSERT_TRUE(first.waitForStarted());
  QByteArray firstErr;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        firstErr += first.readAllStandardError();
        return firstErr.contains("PowerSync: local DB initialized") || first.state() == QProcess::NotRunning;
      },
      600000))
      << firstErr.toStdString();
  ASSERT_EQ(first.state(), QProcess::Running) << firstErr.toStdString();

  QProcess second;
  QProcessEnvironment env = home.env();
  env.insert("ZANVOPOS_EXIT_AFTER_FIRST_PAINT", "AlreadyOpenScreen");
  second.setProcessEnvironment(env);
  second.start(ZANVO_APP_BIN, {});
  ASSERT_TRUE(second.waitForFinished(600000));
  const QString out = QString::fromUtf8(second.readAllStandardOutput());
  const QString err = QString::fromUtf8(second.readAllStandardError());
  EXPECT_TRUE(out.contains("AlreadyOpenScreen")) << out.toStdString() << err.toStdString();
  EXPECT_TRUE(err.contains("ZanvoPOS is already open on this data")) << err.toStdString();
  EXPECT_FALSE(err.contains("PowerSync: opening local DB")) << err.toStdString();

  first.terminate();
  ASSERT_TRUE(first.waitForFinished(180000));
  // With the first gone the data is free again.
  QProcess third;
  env.insert("ZANVOPOS_EXIT_AFTER_FIRST_PAINT", "LoginScreen");
  third.setProcessEnvironment(env);
  third.start(ZANVO_APP_BIN, {});
  ASSERT_TRUE(third.waitForFinished(600000));
  EXPECT_TRUE(third.readAllStandardOutput().contains("LoginScreen"));
}

// Restart as sign-out does it, under a wrapper that waits on the first process as
// scripts/run.sh does: the process id stays and the program comes back.
TEST(ProgramBinary, RestartKeepsTheProcessIdUnderAWaitingWrapper) {
  Home home;
  QProcess wrapper;
  QProcessEnvironment env = home.env();
  env.insert("ZANVOPOS_EXIT_AFTER_FIRST_PAINT", "LoginScreen");
  env.insert("ZANVOPOS_RESTART_ONCE", home.dir.filePath("restarted"));
  wrapper.setProcessEnvironment(env);
  wrapper.start("bash", {"-c", "\"$0\" & pid=$!; echo \"started $pid\"; wait $pid; echo \"ended $?\"", ZANVO_APP_BIN});
  ASSERT_TRUE(wrapper.waitForFinished(180000));
  const QString out = QString::fromUtf8(wrapper.readAllStandardOutput());
  QString started, ended;
  QStringList runs;
  int paints = 0;
  for (const QString& line : out.split('\n')) {
    if (line.startsWith("started ")) started = line.mid(8);
    if (line.startsWith("ended ")) ended = line.mid(6);
    if (line.startsWith("process ")) runs << line.mid(8);
    if (line.startsWith("first-paint ")) ++paints;
  }
  EXPECT_TRUE(QFile::exists(home.dir.filePath("restarted")));
  EXPECT_EQ(paints, 2) << out.toStdString();
  EXPECT_EQ(runs, (QStringList{started, started})) << out.toStdString() << wrapper.readAllStandardError().toStdString();
  EXPECT_EQ(ended, "0");
}

// What the program writes is its owner's alone, and what an earlier run left open is narrowed.
TEST(ProgramBinary, DataAndSettingsAreTheOwnersAlone) {
  Home home;
  ASSERT_TRUE(QDir().mkpath(home.dataFolder()));
  ASSERT_TRUE(QDir().mkpath(home.settingsFolder()));
  QFile ini(home.settingsFolder() + "/zanvopos.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[General]\nlock_fail_count_u1=2\n");
  ini.close();
  for (const QString& p : {home.dataFolder(), home.settingsFolder()}) ::chmod(QFile::encodeName(p).constData(), 0755);
  ::chmod(QFile::encodeName(ini.fileName()).constData(), 0644);
  QProcess program;
  QProcessEnvironment env = home.env();
  env.insert("ZANVOPOS_EXIT_AFTER_FIRST_PAINT", "LoginScreen");
  program.setProcessEnvironment(env);
  program.start(ZANVO_APP_BIN, {});
  ASSERT_TRUE(program.waitForFinished(600000));
  EXPECT_EQ(modeOf(home.dataFolder()), 0700);
  EXPECT_EQ(modeOf(home.settingsFolder()), 0700);
  EXPECT_EQ(modeOf(ini.fileName()), 0600);
  EXPECT_EQ(modeOf(home.dataFolder() + "/pos_app.db"), 0600);
  for (const QString& f : QDir(home.dataFolder()).entryList(QDir::Files))
    EXPECT_EQ(modeOf(home.dataFolder() + "/" + f) & 077, 0) << f.toStdString();
}
