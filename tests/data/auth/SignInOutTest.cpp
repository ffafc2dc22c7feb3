/*
 * Tests how signing in takes over the local database and how signing out gives it up, with a real
 * store in a temporary folder and counting fakes for the rest. Sign-in decides from the upload
 * queue and the stored owner whether to wipe, keep or refuse, then connects and polls until the
 * user's row arrives or 45 seconds pass. Sign-out refuses while changes wait, asks the user, then
 * runs its steps in a fixed order. The fake clock moves only through the injected sleep, so the
 * long waits finish at once.
 */
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "data/auth/AuthActions.h"
#include "data/auth/SignIn.h"
#include "data/auth/SignOut.h"
#include "data/sync/SyncReporting.h"
#include "data/shared/Store.h"
#include "data/shared/AppSchema.h"
#include "data/sync/LocalDataReset.h"
#include "data/sync/SyncLifecycle.h"
#include "platform/db/LocalStore.h"
#include "platform/host/HostBridge.h"
#include "platform/state/State.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;

namespace {

// Just the tables these tests touch. The id column is not listed, though each insert supplies it.
Schema smallSchema() {
  Schema s;
  s.tables.push_back(Table{"users", {{"role", ColumnType::Text}, {"shop_id", ColumnType::Text}}, {}, false});
  s.tables.push_back(Table{"customers", {{"name", ColumnType::Text}}, {}, false});
  return s;
}

// The co_return makes this a coroutine, so it can stand for a sign-in request that succeeds at
// once.
QCoro::Task<void> noop() { co_return; }

struct SignInFixture : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<LocalStore> store;
  QDateTime now = QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
  int sleeps = 0, wipes = 0, connects = 0, signOuts = 0;
  // Every value passed to setSignInOwnsConnect, in order, so {true, false} shows that ownership
  // was taken once and given back once.
  std::vector<bool> ownsConnect;
  std::vector<std::pair<QString, QString>> reports;
  // The user id the backend reports after signing in. It is read through a lambda, so a test can
  // change it between runs.
  QString signedInAs = "u1";

  void SetUp() override {
    store = LocalStore::open(dir.filePath("s.db"), smallSchema());
    // The sink is global and holds `this`; TearDown replaces it so that no later report reaches a
    // destroyed fixture.
    setSyncReportSink([this](const QString& kind, const QString&, const QString& ctx) { reports.push_back({kind, ctx}); });
  }
  void TearDown() override { setSyncReportSink({}); }

  // `onConnect` plays the first download: it runs inside connect, so rows it writes are there
  // before the first poll. The store pointer is taken now, so deps must be built again after
  // `store` is replaced.
  SignInDeps deps(std::function<void()> onConnect = {}) {
    SignInDeps d;
    d.store = store.get();
    d.wipe = [this]() -> QCoro::Task<void> {
      // The wipe really empties the store, so tests can check the rows as well as the counter.
      ++wipes;
      co_await store->disconnectAndClear();
    };
    d.connect = [this, onConnect]() -> QCoro::Task<void> {
      ++connects;
      if (onConnect) onConnect();
      co_return;
    };
    d.resetCredentials = [] {};
    d.setSignInOwnsConnect = [this](bool v) { ownsConnect.push_back(v); };
    d.setSyncConnected = [](bool) {};
    d.signOutBackend = [this]() -> QCoro::Task<void> {
      ++signOuts;
      co_return;
    };
    d.now = [this] { return now; };
    d.sleep = [this](int ms) -> QCoro::Task<void> {
      ++sleeps;
      // Moving the clock here is what brings the deadline closer; without it the wait for a
      // missing row would not end.
      now = now.addMSecs(ms);
      co_return;
    };
    return d;
  }
  bool run(SignInDeps d) {
    return zanvo::test::await(signInAndAwaitData([] { return noop(); }, [this] { return signedInAs; }, std::move(d)));
  }
  qint64 count(const char* table) { return store->get(QString("SELECT COUNT(*) AS n FROM ") + table).integer("n"); }
};

}  // namespace

TEST_F(SignInFixture, GivesFalseAfterFortyFiveSecondsAndReportsTheTimeout) {
  const QDateTime start = now;
  EXPECT_FALSE(run(deps()));
  // 45 s in 300 ms steps, all of it on the fake clock through the injected sleep.
  EXPECT_EQ(sleeps, 150);
  EXPECT_EQ(start.msecsTo(now), 45'000);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::pair<QString, QString>{"handled", "sync.login_timeout"}));
  // Ownership is given back after a timeout too, not only after a success.
  EXPECT_EQ(ownsConnect, (std::vector<bool>{true, false}));
}

TEST_F(SignInFixture, RowPresentAfterConnectAnswersAtTheFirstRead) {
  EXPECT_TRUE(run(deps([this] {
    // applyDownloaded writes rows as if they came from the server and queues nothing for upload,
    // unlike a plain execute.
    store->applyDownloaded([](SqlExecutor& tx) { tx.execute("INSERT INTO users(id, role, shop_id) VALUES ('u1', 'owner', 's1')"); });
  })));
  EXPECT_EQ(sleeps, 0);
  EXPECT_EQ(connects, 1);
  EXPECT_TRUE(reports.empty());
}

TEST_F(SignInFixture, RowArrivingLaterEndsTheWait) {
  auto d = deps();
  d.sleep = [this](int ms) -> QCoro::Task<void> {
    now = now.addMSecs(ms);
    // The row appears during the tenth sleep, 3 seconds in, and the next read finds it, so there
    // is no eleventh.
    if (++sleeps == 10)
      store->applyDownloaded([](SqlExecutor& tx) { tx.execute("INSERT INTO users(id, role, shop_id) VALUES ('u1', 'salesperson', 's1')"); });
    co_return;
  };
  EXPECT_TRUE(run(d));
  EXPECT_EQ(sleeps, 10);
}

TEST_F(SignInFixture, EmptyQueueStartsFromAnEmptyDatabase) {
  store->applyDownloaded([](SqlExecutor& tx) { tx.execute("INSERT INTO customers(id, name) VALUES ('c1', 'old shop')"); });
  setLocalDataOwner(*store, "someone-else");
  // The result is ignored: no user row arrives, so this run times out, but the wipe and the new
  // owner mark come before the wait.
  run(deps());
  EXPECT_EQ(wipes, 1);
  EXPECT_EQ(count("customers"), 0);
  EXPECT_EQ(localDataOwner(*store), "u1");
}

// With nothing unsent, a file that holds anything an account left is emptied before the
// sign-in; one that holds nothing (first start, or emptied by a sign-out) is not cleared again.
TEST_F(SignInFixture, EmptyQueueClearsOnlyAFileThatHoldsSomething) {
  struct Case {
    const char* name;
    std::function<void(LocalStore&)> fill;
    bool wiped;
  };
  // The client id belongs to the device and does not count as held data. An owner mark does count,
  // even with no rows, because it shows that another account used the file.
  const std::vector<Case> cases{
      {"fresh file", [](LocalStore&) {}, false},
      {"the device's client id only", [](LocalStore& s) { s.clientId(); }, false},
      {"a downloaded row",
       [](LocalStore& s) { s.applyDownloaded([](SqlExecutor& tx) { tx.execute("INSERT INTO users(id, role) VALUES ('u9', 'owner')"); }); },
       true},
      {"an earlier account's mark only", [](LocalStore& s) { setLocalDataOwner(s, "someone-else"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir caseDir;
    // A new file for each case, so nothing from the previous case can trigger the wipe.
    store = LocalStore::open(caseDir.filePath("s.db"), smallSchema());
    wipes = 0;
    c.fill(*store);
    run(deps());
    EXPECT_EQ(wipes, c.wiped ? 1 : 0);
    EXPECT_EQ(count("users"), 0);
    EXPECT_EQ(localDataOwner(*store), "u1");
    // Closes the database before `caseDir` goes out of scope and deletes the folder under it.
    store.reset();
  }
}

TEST(LocalDataHeld, AFreshFileOfTheProgramsSchemaHoldsNothing) {
  QTemporaryDir dir;
  auto store = LocalStore::open(dir.filePath("pos_app.db"), appSchema());
  // Creates the client id first, to show that with the full schema, too, neither opening the file
  // nor this id counts as data.
  store->clientId();
  EXPECT_FALSE(localDatabaseHoldsData(*store));
  store->applyDownloaded([](SqlExecutor& tx) { tx.execute("INSERT INTO customers(id, name) VALUES ('c1', 'Ali')"); });
  EXPECT_TRUE(localDatabaseHoldsData(*store));
}

TEST_F(SignInFixture, SameUserWithUnsentChangesKeepsThemForUpload) {
  setLocalDataOwner(*store, "u1");
  // A plain execute also adds an entry to ps_crud, which is what makes this an unsent change.
  store->execute("INSERT INTO customers(id, name) VALUES ('c1', 'made offline')");
  run(deps());
  EXPECT_EQ(wipes, 0);
  EXPECT_EQ(connects, 1);
  EXPECT_EQ(count("customers"), 1);
  EXPECT_EQ(count("ps_crud"), 1);
  EXPECT_EQ(signOuts, 0);
}

TEST_F(SignInFixture, AnotherUserOverUnsentChangesIsRefusedAndNothingIsDeleted) {
  setLocalDataOwner(*store, "u1");
  store->execute("INSERT INTO customers(id, name) VALUES ('c1', 'a')");
  store->execute("INSERT INTO customers(id, name) VALUES ('c2', 'b')");
  signedInAs = "u2";
  // Caught by hand instead of with EXPECT_THROW, because the count and the text inside the error
  // are checked as well.
  try {
    run(deps());
    ADD_FAILURE() << "sign-in went through";
  } catch (const SignInBlockedError& e) {
    EXPECT_EQ(e.pendingChanges(), 2);
    EXPECT_TRUE(e.message().startsWith("This device still has 2 changes from another account that have not reached"));
    EXPECT_TRUE(e.message().contains("Nothing was deleted."));
  }
  EXPECT_EQ(wipes, 0);
  EXPECT_EQ(connects, 0);
  // The backend had already accepted u2 when the refusal came, so that session has to be closed
  // again.
  EXPECT_EQ(signOuts, 1);
  EXPECT_EQ(count("customers"), 2);
  EXPECT_EQ(count("ps_crud"), 2);
  // The mark still names u1, so that user can sign in again and upload the two changes.
  EXPECT_EQ(localDataOwner(*store), "u1");
  EXPECT_EQ(ownsConnect, (std::vector<bool>{true, false}));
}

TEST_F(SignInFixture, UnknownOwnerCountsAsTheSameUserOnlyWhenTheirRowIsHere) {
  // No owner mark is set here; this row is the only sign that the unsent change belongs to u1.
  store->applyDownloaded([](SqlExecutor& tx) { tx.execute("INSERT INTO users(id, role, shop_id) VALUES ('u1', 'owner', 's1')"); });
  store->execute("INSERT INTO customers(id, name) VALUES ('c1', 'a')");
  EXPECT_TRUE(run(deps()));
  EXPECT_EQ(wipes, 0);
  signedInAs = "u9";
  // Removes the mark so the owner is unknown again. The customer change is still queued and u9 has
  // no row here, so the sign-in is refused.
  store->execute("DELETE FROM ps_kv WHERE key = 'owner_user_id'");
  EXPECT_THROW(run(deps()), SignInBlockedError);
}

TEST_F(SignInFixture, FailingSignInIsThrownAndClearsTheOwnership) {
  auto d = deps();
  EXPECT_THROW(zanvo::test::await(signInAndAwaitData(
                   []() -> QCoro::Task<void> {
                     // The co_return after the throw is never reached, but it keeps the lambda a
                     // coroutine, so the error arrives through the awaited task.
                     throw AuthError("Invalid login credentials", "invalid_credentials", 400);
                     co_return;
                   },
                   [] { return QString("u1"); }, d)),
               AuthError);
  EXPECT_EQ(ownsConnect, (std::vector<bool>{true, false}));
  // The error comes before any local work, so no connection is tried.
  EXPECT_EQ(connects, 0);
}

// ---------------------------------------------------------------- sign-out

namespace {

struct FakeView : SignOutView {
  bool isMounted = true;
  // True confirms, false cancels, and nullopt is a dialog closed without an answer.
  std::optional<bool> answer;
  int confirms = 0, logins = 0;
  QStringList notSent;
  bool mounted() const override { return isMounted; }
  QCoro::Task<std::optional<bool>> confirmLogOut() override {
    ++confirms;
    co_return answer;
  }
  QCoro::Task<void> showNotSentYet(QString text) override {
    notSent << text;
    co_return;
  }
  void goToLogin() override { ++logins; }
};

// Writes each step into one list, so a test can check the order as well as the calls. The lambdas
// hold `this`, so the recorder must outlive the sign-out.
struct SignOutRecorder {
  QStringList steps;
  qint64 pending = 0;
  SignOutDeps deps() {
    SignOutDeps d;
    d.pendingCount = [this] { return pending; };
    d.clearAppLock = [this] { steps << "lock"; };
    d.wipe = [this]() -> QCoro::Task<void> {
      steps << "wipe";
      co_return;
    };
    d.signOutBackend = [this]() -> QCoro::Task<void> {
      steps << "signOut";
      co_return;
    };
    d.restart = [this] { steps << "restart"; };
    return d;
  }
};

}  // namespace

TEST(SignOut, RefusedWhileChangesWaitAndSaysHowMany) {
  FakeView view;
  SignOutRecorder rec;
  rec.pending = 3;
  zanvo::test::await(signOutSafely(view, rec.deps()));
  ASSERT_EQ(view.notSent.size(), 1);
  EXPECT_EQ(view.notSent[0], notSentYetText(3));
  EXPECT_TRUE(view.notSent[0].startsWith("3 changes on this device have not reached the server yet. Logging out now would delete them for good.\n\n"));
  // The queue is checked before the question, so the user is not asked to confirm something that
  // would be refused.
  EXPECT_EQ(view.confirms, 0);
  EXPECT_TRUE(rec.steps.isEmpty());
}

TEST(SignOut, NotSentTextSingularAndPlural) {
  EXPECT_EQ(notSentYetText(1),
            "1 change on this device has not reached the server yet. Logging out now would delete it for good.\n\n"
            "Connect to the internet and wait until the sync icon shows everything is sent, then log out. To step away now, "
            "use Lock instead - it keeps everything.");
  EXPECT_TRUE(notSentYetText(2).startsWith("2 changes on this device have not"));
}

TEST(SignOut, CancelOrDismissDoesNothing) {
  // A dismissed dialog must count as a cancel. The caller's own hook must not run either, since it
  // belongs to a confirmed sign-out.
  for (std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
    FakeView view;
    view.answer = answer;
    SignOutRecorder rec;
    bool before = false;
    zanvo::test::await(signOutSafely(view, rec.deps(), [&] { before = true; }));
    EXPECT_EQ(view.confirms, 1);
    EXPECT_FALSE(before);
    EXPECT_TRUE(rec.steps.isEmpty());
    EXPECT_EQ(view.logins, 0);
  }
}

TEST(SignOut, ConfirmedRunsTheStepsInOrderThenGoesToLogin) {
  FakeView view;
  view.answer = true;
  SignOutRecorder rec;
  zanvo::test::await(signOutSafely(view, rec.deps(), [&] { rec.steps << "before"; }));
  // The app lock clears the keys of the current user, so it comes before signOut, while that user
  // is still known. The restart is last, once the data and the session are gone.
  EXPECT_EQ(rec.steps, (QStringList{"before", "lock", "wipe", "signOut", "restart"}));
  EXPECT_EQ(view.logins, 1);
}

// The account actions' own sign-out (Forgot PIN?, the error screen's Sign out) must end in a
// restart, or the program runs on with an emptied database and no account.
TEST(SignOut, DefaultActionEmptiesSignsOutAndAsksTheHostToRestart) {
  QTemporaryDir dir;
  setLocalStore(LocalStore::open(dir.filePath("s.db"), smallSchema()));
  // This insert also queues an unsent change. performSignOut empties the database all the same;
  // the refusal tested earlier belongs to signOutSafely.
  localStore().execute("INSERT INTO customers(id, name) VALUES ('c1', 'Ali')");
  auto host = std::make_shared<FakeHostBridge>();
  setHostBridge(host);
  auto server = std::make_shared<zanvo::test::FakeBackend>();
  // Starts with a session so that its removal can be seen afterwards.
  server->session = AuthSession{};
  setBackend(server);
  state::ProviderContainer container;
  state::setProviders(&container);
  // Clears the globals on the way out, even after an exception. It is declared last and so
  // destroyed first: the providers are unset while `container` still exists, and the store is
  // released before `dir` is deleted.
  struct Restore {
    ~Restore() {
      state::setProviders(nullptr);
      setBackend(nullptr);
      setHostBridge(nullptr);
      setLocalStore(nullptr);
      SyncLifecycle::resetForTests();
    }
  } restore;

  zanvo::test::await(authActions().performSignOut());

  EXPECT_EQ(host->restarts, 1);
  EXPECT_FALSE(server->session.has_value());
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM customers").integer("n"), 0);
}
