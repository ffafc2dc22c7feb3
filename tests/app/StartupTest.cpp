/*
 * Exercises program start from opening the local database to a running sync connection, with the
 * env source, host, backend and downloader replaced by fakes where a test needs them. The start-up
 * tests run Startup over a temporary folder, then check the chosen root, the logged lines and what
 * the error screen's button leaves on disk. The lifecycle tests skip Startup: they call
 * initPowerSync themselves and send window and auth events to the SyncLifecycle singleton. Work
 * set off by a click or an event may finish on the event loop, so most checks of its outcome
 * follow drainEvents. The store, lifecycle and crash reporter are process-wide, so state set on
 * them has to be undone.
 */
#include "app/LocalDbError.h"
#include "app/PosApp.h"
#include "app/Startup.h"
#include "data/shared/AppSchema.h"
#include "features/splash/StartupScreens.h"
#include "core/crash/CrashReporting.h"
#include "data/sync/LocalDataReset.h"
#include "data/shared/Store.h"
#include "data/sync/SyncLifecycle.h"
#include "i18n/Strings.h"
#include "platform/env/DotEnv.h"
#include "platform/host/HostBridge.h"
#include "platform/log/Console.h"
#include "platform/paths/AppPaths.h"
#include "support/DamagedDatabase.h"
#include "support/DiskFullVfs.h"
#include "support/FakeBackend.h"
#include "support/TestUtil.h"
#include "StartupHarness.h"
#include "ui/router/Router.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace zanvo;
using namespace zanvo::app;
using namespace zanvo::features;

namespace {

// Captures console lines and resets the process-wide pieces start-up installs.
class StartupFixture : public test::StartupHarness {
protected:
  // Leaves makeBackend unset; a test that needs a backend of its own fills it in on the returned
  // copy before building Startup.
  StartupOptions options() {
    StartupOptions o;
    o.dbFolder = dir.path();
    o.showWindows = false;
    return o;
  }
  // Googletest builds a new fixture for each test and QTemporaryDir deletes its folder when
  // destroyed, so no database carries over from one test to the next.
  QTemporaryDir dir;
};

TEST_F(StartupFixture, UnsetBackendWarnsAndRunsLocalOnlyOnAFreshDatabase) {
  // The URL is filled in and only the key is still a placeholder: one unset half is enough for the
  // whole backend to count as not configured. POWERSYNC_URL is absent, which leads to local-only
  // mode.
  env->values = {{"SUPABASE_URL", "https://x.example"}, {"SUPABASE_ANON_KEY", "REPLACE_ME_KEY"}};
  Startup s(options());
  QCoro::waitFor(s.run());
  EXPECT_EQ(s.root(), RootKind::posApp);
  EXPECT_TRUE(hasLine("⚠ SUPABASE_URL / SUPABASE_ANON_KEY missing or unset in .env"));
  EXPECT_TRUE(hasLine("PowerSync: opening local DB at " + QDir(dir.path()).filePath("pos_app.db")));
  EXPECT_TRUE(hasLine("PowerSync: local DB initialized"));
  EXPECT_TRUE(hasLine("⚠ PowerSync: URL not configured - running in local-only mode (no cloud sync)."));
  EXPECT_FALSE(backend().isConfigured());
  EXPECT_TRUE(SyncLifecycle::instance().localOnly());
  EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("pos_app.db")));
}

TEST_F(StartupFixture, UnreadableEnvCountsAsUnsetAndStillStarts) {
  // A source that cannot be read gives empty values, as envValue does in the DotEnv test below, so
  // start-up goes on as if the keys were missing.
  env->fail = true;
  Startup s(options());
  QCoro::waitFor(s.run());
  EXPECT_EQ(s.root(), RootKind::posApp);
  EXPECT_TRUE(hasLine("⚠ SUPABASE_URL / SUPABASE_ANON_KEY missing or unset in .env"));
}

TEST_F(StartupFixture, EmptySyncUrlWithAConfiguredBackendGivesNoBackendWarning) {
  // The backend and the sync URL are judged separately. Both SUPABASE values are set, so only the
  // empty POWERSYNC_URL is warned about.
  env->values = {{"SUPABASE_URL", "http://127.0.0.1:9"}, {"SUPABASE_ANON_KEY", "key"}, {"POWERSYNC_URL", ""}};
  auto fake = std::make_shared<test::FakeBackend>();
  auto o = options();
  o.makeBackend = [fake](const QString&, const QString&) { return fake; };
  Startup s(o);
  QCoro::waitFor(s.run());
  EXPECT_FALSE(hasLine("⚠ SUPABASE_URL / SUPABASE_ANON_KEY missing or unset in .env"));
  EXPECT_TRUE(hasLine("⚠ PowerSync: URL not configured - running in local-only mode (no cloud sync)."));
  // Comparing addresses shows that start-up installed the very object the factory returned.
  EXPECT_EQ(&backend(), fake.get());
}

TEST_F(StartupFixture, GarbageDatabaseShowsTheErrorScreenWhoseResetSetsTheFileAsideAndRestarts) {
  const QString db = QDir(dir.path()).filePath("pos_app.db");
  {
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content lacks the header every SQLite database starts with, so it is rejected. It must
    // not be empty: SQLite takes a zero-length file for a new database. The inner block closes the
    // file, and so flushes it, before Startup opens it.
    f.write(QByteArray(8192, 'x'));
  }
  Startup s(options());
  QCoro::waitFor(s.run());
  ASSERT_EQ(s.root(), RootKind::localDbError);
  EXPECT_EQ(countLines("PowerSync init failed: "), 1);
  EXPECT_FALSE(s.container());  // no state container on this path
  auto* screen = qobject_cast<LocalDbErrorScreen*>(s.window());
  ASSERT_TRUE(screen);
  {
    // Written only after the failed start, so that the open met the main file alone. The two
    // entries counted at the end are the database and this file.
    QFile wal(db + "-wal");  // a companion file goes aside with the database
    ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
    wal.write("junk");
  }
  screen->resetButton()->click();
  // The screen turns busy within the click itself, before the event loop runs. That is what lets
  // it ignore the second press, and why one restart is expected rather than two.
  EXPECT_TRUE(screen->busy());
  screen->resetButton()->click();  // a second press does nothing
  test::drainEvents();
  EXPECT_EQ(host->restarts, 1);
  EXPECT_FALSE(QFile::exists(db));
  EXPECT_FALSE(QFile::exists(db + "-wal"));
  const QStringList aside = QDir(dir.path()).entryList({"pos_app.db.unreadable-*"});
  EXPECT_EQ(aside.size(), 2) << aside.join(",").toStdString();
}

// Damaged pages (the signed-in user's rows lie on one) are found by the integrity check at
// open: the error screen is the root at once and nothing ran on the file.
TEST_F(StartupFixture, DamagedPagesAreFoundAtOpen) {
  const QString db = QDir(dir.path()).filePath("pos_app.db");
  QStringList inserts;
  // Writes users u0 to u299; u1, who is signed in below before the start, is among them.
  for (int i = 0; i < 300; ++i)
    inserts << QString("INSERT INTO users(id, shop_id, role, is_active) VALUES ('u%1', 's1', 'owner', 1)").arg(i);
  test::writeDamagedDatabase(db, "users", inserts);
  env->values = {{"SUPABASE_URL", "http://127.0.0.1:9"}, {"SUPABASE_ANON_KEY", "key"}, {"POWERSYNC_URL", ""}};
  auto fake = std::make_shared<test::FakeBackend>();
  fake->signInAs("u1");
  auto o = options();
  o.makeBackend = [fake](const QString&, const QString&) { return fake; };
  Startup s(o);
  QCoro::waitFor(s.run());
  ASSERT_EQ(s.root(), RootKind::localDbError);
  EXPECT_FALSE(s.container());
  auto* screen = qobject_cast<LocalDbErrorScreen*>(s.window());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->variant(), LocalDbErrorScreen::Variant::damaged);
  screen->resetButton()->click();
  test::drainEvents();
  // Qt treats a null and an empty QString as equal, so this holds whenever the reset had no error
  // to show.
  EXPECT_EQ(screen->failureText(), QString());
  EXPECT_EQ(host->restarts, 1);
  EXPECT_FALSE(QDir(dir.path()).entryList({"pos_app.db.unreadable-*"}).isEmpty());
}

// Damage met by a statement while the program runs (every failure of the connection passes
// noteFailure) makes the root view leave for the error screen, whose reset releases the open
// file, sets it aside and restarts.
TEST_F(StartupFixture, DamageMetWhileRunningLeavesForTheErrorScreen) {
  const QString db = QDir(dir.path()).filePath("pos_app.db");
  env->values = {{"SUPABASE_URL", "http://127.0.0.1:9"}, {"SUPABASE_ANON_KEY", "key"}, {"POWERSYNC_URL", ""}};
  auto fake = std::make_shared<test::FakeBackend>();
  fake->signInAs("u1");
  auto o = options();
  o.makeBackend = [fake](const QString&, const QString&) { return fake; };
  Startup s(o);
  QCoro::waitFor(s.run());
  ASSERT_EQ(s.root(), RootKind::posApp);
  auto* app = qobject_cast<PosApp*>(s.window());
  ASSERT_TRUE(app);
  // The failure is reported by hand while the file itself is sound, so this covers the reaction to
  // damage and not its detection.
  LocalStore::noteFailure(localStore().handle(), SQLITE_CORRUPT, "database disk image is malformed");
  ASSERT_TRUE(test::waitUntil([&] { return app->localDatabaseFailed(); }, 180000));
  auto* screen = qobject_cast<LocalDbErrorScreen*>(app->currentView());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->variant(), LocalDbErrorScreen::Variant::damaged);
  app->router().go("/home");  // nothing replaces the error screen
  test::drainEvents();
  // Compares pointers, so a second error screen built by the navigation would fail here too.
  EXPECT_EQ(app->currentView(), screen);
  screen->resetButton()->click();
  test::drainEvents();
  EXPECT_EQ(screen->failureText(), QString());
  EXPECT_EQ(host->restarts, 1);
  EXPECT_FALSE(QFile::exists(db));
  EXPECT_FALSE(QDir(dir.path()).entryList({"pos_app.db.unreadable-*"}).isEmpty());
}

// A file the program may not write is refused at start-up with its own screen, whose one
// action restarts without moving anything.
TEST_F(StartupFixture, AReadOnlyDatabaseSaysSoAndItsButtonOnlyRestarts) {
  const QString db = QDir(dir.path()).filePath("pos_app.db");
  // Creates the file with its schema, since a read-only open cannot create one. The returned store
  // is not kept, so it is let go at the end of this statement.
  LocalStore::open(db, appSchema())->execute("INSERT INTO customers(id, shop_id) VALUES ('c1', 's1')");
  // Stays empty if the open below does not throw. An empty optional never equals a value, so the
  // assertion after the catch also fails when the open succeeds.
  std::optional<StoreFileFailure> failure;
  QString text;
  try {
    // Read-only comes from the open option and not from file permissions, so the result does not
    // depend on the account that runs the tests.
    LocalStore::open(db, appSchema(), {.readOnly = true});
  } catch (const SqliteError& e) {
    failure = storeFileFailureOf(e);
    text = e.toString();
  }
  ASSERT_EQ(failure, StoreFileFailure::readOnly);
  // The widget has no parent, so the unique_ptr owns it; the cast pointer below only borrows it.
  std::unique_ptr<QWidget> w(createLocalDbErrorScreen(failure, text, db));
  auto* screen = qobject_cast<LocalDbErrorScreen*>(w.get());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->variant(), LocalDbErrorScreen::Variant::readOnly);
  EXPECT_EQ(screen->resetButton()->text(), t().startup.reopen);
  screen->resetButton()->click();
  test::drainEvents();
  EXPECT_EQ(host->restarts, 1);
  EXPECT_TRUE(QFile::exists(db));
  EXPECT_TRUE(QDir(dir.path()).entryList({"pos_app.db.unreadable-*"}).isEmpty());
}

// A disk with no room left is named as such, not as a file that "could not be opened": the
// screen says to free space, its one button restarts and nothing is moved.
TEST_F(StartupFixture, AFullDiskAtStartNamesTheDiskAndItsButtonOnlyRestarts) {
  test::DiskFull::install();
  // Held by pointer so that it can be destroyed in mid-test: start-up runs while it exists, the
  // button press after it is gone.
  auto full = std::make_unique<test::DiskFull>();
  Startup s(options());
  QCoro::waitFor(s.run());
  full.reset();
  ASSERT_EQ(s.root(), RootKind::localDbError);
  auto* screen = qobject_cast<LocalDbErrorScreen*>(s.window());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->variant(), LocalDbErrorScreen::Variant::diskFull);
  const QString db = QDir(dir.path()).filePath("pos_app.db");
  EXPECT_EQ(screen->bodyText(), t().startup.dbDiskFullBody({.path = db}));
  EXPECT_EQ(screen->resetButton()->text(), t().startup.reopen);
  screen->resetButton()->click();
  test::drainEvents();
  EXPECT_EQ(host->restarts, 1);
  // The pattern is not tied to the database name and directories are included, so anything set
  // aside in the folder would show up.
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.unreadable-*"}, QDir::AllEntries).isEmpty());
}

TEST_F(StartupFixture, ResetThatFailsLeavesTheButtonUsableAndSaysWhy) {
  bool fail = true;
  // The reset action is a callback, and this one throws as a refused move would. It captures
  // `fail` by reference, which is valid because `fail` is declared first and so outlives the
  // screen.
  LocalDbErrorScreen screen("boom", [&] {
    if (fail) throw FileSystemError("Could not move pos_app.db aside: Permission denied");
  });
  screen.resetButton()->click();
  test::drainEvents();
  // The screen has to catch the exception, leave the busy state and keep the message; otherwise
  // the user could neither try again nor learn the cause.
  EXPECT_FALSE(screen.busy());
  EXPECT_TRUE(screen.resetButton()->isEnabled());
  EXPECT_TRUE(screen.failureText().contains("Permission denied"));
}

TEST(LocalDataReset, MovesTheFileAndCompanionsAsideUnderAFreshDatedName) {
  QTemporaryDir dir;
  const QString db = QDir(dir.path()).filePath("pos_app.db");
  // The time is passed in, so the name can be predicted: 14 December 2026, 09:05:07 becomes
  // 20261214-090507, with each part padded with zeros.
  const QDateTime now(QDate(2026, 12, 14), QTime(9, 5, 7));
  for (int round = 0; round < 2; ++round) {
    // No -wal file is made, so a companion that does not exist must be left out of the returned
    // list, which holds two names.
    for (const char* suffix : {"", "-shm"}) {
      QFile f(db + suffix);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("x");
    }
    const QStringList moved = moveLocalDatabaseAside(db, now);
    ASSERT_EQ(moved.size(), 2);
    // Round two uses the same second, and the first round's files still hold that name. The new
    // base therefore ends in 090507-2, with -shm added after it, and nothing set aside earlier is
    // overwritten.
    const QString base = db + ".unreadable-20261214-090507" + (round ? "-2" : "");
    EXPECT_EQ(moved, (QStringList{base, base + "-shm"}));
    EXPECT_FALSE(QFile::exists(db));
  }
}

TEST(ReleaseName, VersionAndBuildOrUnknown) {
  EXPECT_EQ(releaseName("1.4.0", "27"), "zanvopos@1.4.0+27");
  // Without a version the build number is dropped as well, so the result is not "zanvopos@+27".
  EXPECT_EQ(releaseName("", "27"), "zanvopos@unknown");
  EXPECT_TRUE(releaseName(appVersion(), appBuildNumber()).startsWith("zanvopos@"));
}

TEST(DotEnv, ParsesLinesCommentsQuotesAndMissingKeys) {
  // Covers a comment, spaces around the equals sign, an export prefix, quotes to strip, a line
  // without an equals sign and a key with nothing after it.
  const auto v = parseDotEnv("# c\nSUPABASE_URL = https://a.b\nexport KEY=\"quoted value\"\nBAD LINE\nEMPTY=\n");
  EXPECT_EQ(v.value("SUPABASE_URL"), "https://a.b");
  EXPECT_EQ(v.value("KEY"), "quoted value");
  // An empty value and an absent key both read as an empty string, so callers need only one test
  // for "unset".
  EXPECT_EQ(v.value("EMPTY"), "");
  EXPECT_EQ(v.value("MISSING"), "");
  FakeEnvSource failing;
  failing.fail = true;
  EXPECT_EQ(envValue(failing, "SENTRY_DSN"), "");
}

TEST(DotEnv, EnvironmentVariableNamesTheFile) {
  QTemporaryDir dir;
  QFile f(dir.filePath("custom.env"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("POWERSYNC_URL=http://127.0.0.1:1\n");
  // Closing flushes the buffered text; until then the reader could find the file empty.
  f.close();
  qputenv("ZANVOPOS_ENV_FILE", f.fileName().toUtf8());
  FileEnvSource src;
  // An EXPECT and not an ASSERT, so that a mismatch still reaches the qunsetenv below. The
  // variable belongs to the whole process and would otherwise name a deleted file for later tests.
  EXPECT_EQ(envValue(src, "POWERSYNC_URL"), "http://127.0.0.1:1");
  qunsetenv("ZANVOPOS_ENV_FILE");
}

TEST_F(StartupFixture, ReloadPageToleratesAHostWithoutRestart) {
  // The host throws in place of restarting. reloadPage must not let that escape: it logs one line
  // instead.
  host->failure = [] { throw MissingPlatformFeatureError("no restart channel"); };
  reloadPage();
  EXPECT_EQ(countLines("reloadPage: no native restart on this platform ("), 1);
}

// ---- sync lifecycle ----

class ThrowingDownloader : public SyncDownloader {
public:
  // Starts fail by default; a test that wants the first connect to work clears this before init.
  bool fail = true;
  int starts = 0, stops = 0;
  void start(LocalStore&, SyncConnector&) override {
    // Counted before the throw, so failed attempts are included in the number.
    ++starts;
    if (fail) throw SocketError("connection refused");
  }
  void stop() override { ++stops; }
};

class LifecycleTest : public StartupFixture {
protected:
  // The order matters: a session that exists before initPowerSync makes it connect at once, while
  // without one it waits for an auth event. The factory has to be in place by then too.
  void init(const QString& syncUrl, bool withSession) {
    if (withSession) fake->signInAs("u1");
    auto& lc = SyncLifecycle::instance();
    // Hands out the same object every time, so its counters add up over reconnects. The lambda
    // captures the fixture, which must therefore outlive every call of the factory.
    lc.setDownloaderFactory([this] { return downloader; });
    QCoro::waitFor(lc.initPowerSync(syncUrl, *fake, dir.path()));
  }
  std::shared_ptr<test::FakeBackend> fake = std::make_shared<test::FakeBackend>();
  std::shared_ptr<ThrowingDownloader> downloader = std::make_shared<ThrowingDownloader>();
};

TEST_F(LifecycleTest, PlaceholderSyncUrlIsLocalOnlyAndIgnoresTheWindow) {
  init("REPLACE_ME_with_url", true);
  auto& lc = SyncLifecycle::instance();
  EXPECT_TRUE(lc.localOnly());
  lc.didChangeAppLifecycleState(AppLifecycleState::paused);
  lc.didChangeAppLifecycleState(AppLifecycleState::resumed);
  fake->emitEvent(AuthEvent::signedIn);
  test::drainEvents();
  // A start is counted even when it throws, so zero means that no connect was tried, despite the
  // session and the signedIn event.
  EXPECT_EQ(downloader->starts, 0);
  // This prefix matches both the resumed and the backgrounded line, so neither state change was
  // acted on.
  EXPECT_EQ(countLines("PowerSync: app"), 0);
}

TEST_F(LifecycleTest, FailedConnectAtStartIsRetriedOnResumeAndBackgroundDisconnectsOnce) {
  init("http://127.0.0.1:1", true);
  auto& lc = SyncLifecycle::instance();
  EXPECT_TRUE(hasLine("PowerSync: session present at startup - connecting"));
  EXPECT_EQ(countLines("PowerSync connect failed (local-only mode): "), 1);
  EXPECT_FALSE(lc.syncConnected());

  downloader->fail = false;
  lc.didChangeAppLifecycleState(AppLifecycleState::inactive);  // never changes the connection
  EXPECT_EQ(downloader->starts, 1);
  lc.didChangeAppLifecycleState(AppLifecycleState::resumed);
  test::drainEvents();
  EXPECT_TRUE(hasLine("PowerSync: app resumed - reclaiming a sync slot"));
  // One failed attempt from init plus the one made on resume.
  EXPECT_EQ(downloader->starts, 2);
  EXPECT_TRUE(lc.syncConnected());

  // Both states count as background and arrive one after the other. Only the first may release the
  // slot, so a single line is expected.
  lc.didChangeAppLifecycleState(AppLifecycleState::hidden);
  lc.didChangeAppLifecycleState(AppLifecycleState::paused);
  test::drainEvents();
  EXPECT_EQ(countLines("PowerSync: app backgrounded - releasing the sync slot"), 1);
  EXPECT_FALSE(lc.syncConnected());
}

TEST_F(LifecycleTest, AuthEventsConnectButTokenRefreshWhileConnectedDoesNot) {
  downloader->fail = false;
  init("http://127.0.0.1:1", false);
  auto& lc = SyncLifecycle::instance();
  EXPECT_EQ(downloader->starts, 0);
  // The session is put in place before the event that announces it.
  fake->signInAs("u1");
  fake->emitEvent(AuthEvent::signedIn);
  test::drainEvents();
  EXPECT_TRUE(hasLine("PowerSync: auth signedIn - (re)connecting sync engine"));
  EXPECT_TRUE(lc.syncConnected());
  fake->emitEvent(AuthEvent::tokenRefreshed);
  test::drainEvents();
  // Still the single start from the sign-in: a refreshed token leaves a live connection alone.
  EXPECT_EQ(downloader->starts, 1);

  // While this is set, signedIn is only logged and the connect is left to whoever set it. It lives
  // on the singleton, so it has to be cleared again afterwards.
  lc.setSignInOwnsConnect(true);
  fake->emitEvent(AuthEvent::signedIn);
  EXPECT_TRUE(hasLine("PowerSync: auth signedIn - signup owns the connect, not reconnecting here"));
  lc.setSignInOwnsConnect(false);

  fake->emitEvent(AuthEvent::signedOut);
  EXPECT_FALSE(lc.syncConnected());
  fake->emitEvent(AuthEvent::tokenRefreshed);  // not connected: reconnects
  test::drainEvents();
  // The first sign-in and this refresh make two; the signedIn sent while the flag was set added
  // none.
  EXPECT_EQ(downloader->starts, 2);
}

class CapturingTransport : public crash::CrashTransport {
public:
  int sent = 0;
  void send(crash::EnvelopeRequest, std::function<void(bool)> done) override {
    ++sent;
    // Reports success before send returns, so the reporter never has a delivery pending here.
    done(true);
  }
};

TEST_F(LifecycleTest, TooManyClientsIsReportedOncePerRun) {
  auto reporter = std::make_shared<CrashReporter>();
  auto transport = std::make_shared<CapturingTransport>();
  ASSERT_TRUE(reporter->start("https://key@crash.example/1", "zanvopos@test", transport));
  setCrashReporter(reporter);
  downloader->fail = false;
  init("http://127.0.0.1:1", false);
  LocalStore& db = localStore();
  // Sends two statuses, each with its own error object, and connecting is false in the first and
  // true in the second. Both are logged as status changes, yet the 429 line and the crash report
  // must each appear once.
  for (int i = 0; i < 2; ++i) {
    SyncStatus s = db.status();
    s.downloadError = std::make_shared<SyncResponseError>("Too many clients", 429);
    s.connecting = (i == 1);  // a fresh status each time
    db.setStatus(s);
  }
  test::drainEvents();
  EXPECT_EQ(countLines("PowerSync: refused with 429"), 1);
  EXPECT_EQ(transport->sent, 1);
  EXPECT_GE(countLines("PowerSync status - connected=false"), 2);
  // The reporter is global; without this, later tests would go on reporting to this transport.
  setCrashReporter(nullptr);
}

TEST_F(LifecycleTest, ClearEmptiesEverythingAndVacuumOnlyTellsOfRealSavings) {
  init("", false);
  LocalStore& db = localStore();
  QCoro::waitFor(SyncLifecycle::instance().disconnectAndClearAndVacuum());
  EXPECT_EQ(countLines("PowerSync: VACUUM reclaimed"), 0);  // nothing to reclaim

  // 3000 rows with 400 characters of notes each come to 1.2 million characters, enough for the
  // file to shrink noticeably once they are gone.
  db.writeTransaction([](SqlExecutor& tx) {
    for (int i = 0; i < 3000; ++i)
      tx.execute("INSERT INTO customers(id, shop_id, notes) VALUES (?, 's', ?)", {QString::number(i), QString(400, 'n')});
  });
  // New rows sit in the write-ahead log first. The checkpoint copies them into the main file and
  // cuts the log to zero, so the space to reclaim is in the file that VACUUM rewrites.
  db.getAll("PRAGMA wal_checkpoint(TRUNCATE)");
  QCoro::waitFor(SyncLifecycle::instance().disconnectAndClearAndVacuum());
  // The count covers the whole test, so the one line comes from this second clear; the first added
  // none.
  EXPECT_EQ(countLines("PowerSync: VACUUM reclaimed"), 1);
  EXPECT_EQ(db.get("SELECT count(*) AS n FROM customers").integer("n"), 0);
  EXPECT_EQ(db.pendingUploadCount(), 0);
}

}  // namespace
