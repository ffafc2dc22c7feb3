/*
 * Runs the connector against a real local database in a temporary folder and a fake backend, so
 * upload and token rules are checked without a server. Local writes land in the ps_crud queue,
 * uploadData turns the entries into backend calls, and failWith chooses the outcome of a call.
 * After each upload the tests compare the calls made, the entries still queued, the dropped writes
 * and the reports. The credential tests set a session against a fixed clock and count the
 * refreshes. Each test gets its own fixture, but the report sink is global and has to be cleared
 * afterwards.
 */
#include "support/FakeBackend.h"
#include "data/sync/SupabaseConnector.h"
#include "data/sync/SyncReporting.h"
#include "platform/db/LocalStore.h"
#include "support/TestUtil.h"
#include "support/Await.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::BackendCall;
using zanvo::test::FakeBackend;

namespace {

// The id is not declared as a column, though the statements below use it. The queue listing test
// relies on name standing before phone.
Schema customersSchema() {
  Schema s;
  s.tables.push_back(Table{"customers", {{"name", ColumnType::Text}, {"phone", ColumnType::Text}}, {}, false});
  return s;
}

// Members are destroyed in reverse order, so the connector goes before the backend it was built
// on, and the store goes before the folder that holds its file.
struct ConnectorFixture : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<LocalStore> store;
  FakeBackend backend;
  std::unique_ptr<SupabaseConnector> connector;
  std::vector<std::pair<QString, QString>> reports;  // (kind, context)

  void SetUp() override {
    backend.offline = false;
    backend.signInAs("u1");
    store = LocalStore::open(dir.filePath("t.db"), customersSchema());
    connector = std::make_unique<SupabaseConnector>(backend, "http://127.0.0.1:8080");
    // With the clock fixed at 1,000,000 s, an expiry can be placed an exact number of seconds
    // ahead and the refresh limits tested to the second.
    backend.nowSeconds = [] { return qint64(1'000'000); };
    setSyncReportSink([this](const QString& kind, const QString&, const QString& ctx) { reports.push_back({kind, ctx}); });
  }
  // The sink captures this fixture, so leaving it set would let a later report write into a
  // destroyed object.
  void TearDown() override { setSyncReportSink({}); }

  // Each insert is a statement of its own and queues one entry, in the order a, b, c.
  void insertThree() {
    for (const char* id : {"a", "b", "c"})
      store->execute("INSERT INTO customers(id, name) VALUES (?, ?)", {QString(id), QString("N") + id});
  }
};

}  // namespace

TEST_F(ConnectorFixture, DuplicateKeyInTheMiddleDropsThatEntryAndSendsTheOthers) {
  insertThree();
  // Only b is refused; a null exception pointer lets the call succeed.
  backend.failWith = [](const BackendCall& c) -> std::exception_ptr {
    if (c.id == "b") return std::make_exception_ptr(DataApiError("duplicate key value", "23505", 409));
    return nullptr;
  };
  zanvo::test::await(connector->uploadData(*store));

  ASSERT_EQ(backend.calls.size(), 3u);
  EXPECT_EQ(backend.calls[0].id, "a");
  EXPECT_EQ(backend.calls[2].id, "c");
  EXPECT_EQ(backend.calls[0].values.value("name").toString(), "Na");
  EXPECT_EQ(store->pendingUploadCount(), 0);  // batch completed, dropped entry included
  ASSERT_EQ(connector->droppedWrites().size(), 1u);
  EXPECT_EQ(connector->droppedWrites()[0], (DroppedWrite{"customers", "b", "23505", "duplicate key value"}));
  EXPECT_EQ(connector->lastUploadIssues().value_or(""), "SKIPPED · put customers/b → 23505: duplicate key value");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].second, "dropped_write");
}

TEST_F(ConnectorFixture, EachPermanentCodeDropsAndOtherCodesKeepTheBatch) {
  struct Case { const char* code; bool dropped; };
  // The first four codes are refusals that sending again would not cure, so the entry is dropped.
  // The other three keep it; a missing parent row (23503), for one, may still arrive later.
  for (const Case& k : {Case{"23514", true}, Case{"42501", true}, Case{"23505", true}, Case{"23502", true},
                        Case{"23503", false}, Case{"22P02", false}, Case{"PGRST301", false}}) {
    SCOPED_TRACE(k.code);
    // An entry kept by the previous case would otherwise be sent along with this one and spoil the
    // count.
    store->execute("DELETE FROM ps_crud");
    store->execute("INSERT OR REPLACE INTO customers(id, name) VALUES ('x', ?)", {QString(k.code)});
    backend.calls.clear();
    const QString code = k.code;
    backend.failWith = [code](const BackendCall&) { return std::make_exception_ptr(DataApiError("refused", code, 400)); };
    bool threw = false;
    try {
      zanvo::test::await(connector->uploadData(*store));
    } catch (const DataApiError& e) {
      threw = true;
      EXPECT_EQ(e.code(), code);
    }
    // A dropped entry lets the upload return normally, while a kept one must pass its error on to
    // the caller.
    EXPECT_EQ(threw, !k.dropped);
    EXPECT_EQ(store->pendingUploadCount(), k.dropped ? 0 : 1);
  }
}

TEST_F(ConnectorFixture, NetworkErrorKeepsTheWholeBatchAndTheRetryStartsFromTheFirstEntry) {
  insertThree();
  backend.failWith = [](const BackendCall& c) -> std::exception_ptr {
    if (c.id == "b") return std::make_exception_ptr(SocketError("Connection refused"));
    return nullptr;
  };
  EXPECT_THROW(zanvo::test::await(connector->uploadData(*store)), SocketError);
  // Even a stays queued although the backend took it, because entries leave the queue only when
  // their whole batch completes. Sending a again must therefore do no harm.
  EXPECT_EQ(store->pendingUploadCount(), 3);
  const QString issues = connector->lastUploadIssues().value_or("");
  EXPECT_TRUE(issues.section('\n', -1).startsWith("RETRYING · put customers/b → SocketError: Connection refused")) << issues.toStdString();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::pair<QString, QString>{"operation", "sync.upload"}));

  // The retry starts from the first entry again, now as a batch of the part the server took,
  // so that part completes; the rest follows in the next batch.
  backend.failWith = nullptr;
  backend.calls.clear();
  zanvo::test::await(connector->uploadData(*store));
  // The failed batch had one entry taken, so the next limit is the smaller of 100 / 2 = 50 and 1.
  ASSERT_EQ(backend.calls.size(), 1u);
  EXPECT_EQ(backend.calls[0].id, "a");
  EXPECT_EQ(store->pendingUploadCount(), 2);
  // A completed upload clears the issues left by the failed one.
  EXPECT_FALSE(connector->lastUploadIssues().has_value());
  // The completed batch of one raised the limit to two, which is just enough for b and c.
  zanvo::test::await(connector->uploadData(*store));
  ASSERT_EQ(backend.calls.size(), 3u);
  EXPECT_EQ(backend.calls[1].id, "b");
  EXPECT_EQ(backend.calls[2].id, "c");
  EXPECT_EQ(store->pendingUploadCount(), 0);
}

TEST_F(ConnectorFixture, PatchAndDeleteBecomeUpdateAndRemoveById) {
  // Rows applied as downloaded are not queued, so the three calls below come from the update, the
  // delete and the hand-written entry alone.
  store->applyDownloaded([](SqlExecutor& tx) { tx.execute("INSERT INTO customers(id, name) VALUES ('p', 'old')"); });
  store->execute("UPDATE customers SET name = 'new' WHERE id = 'p'");
  store->execute("DELETE FROM customers WHERE id = 'p'");
  // A PATCH without values still goes out, with an empty object.
  store->execute("INSERT INTO ps_crud(tx_id, data) VALUES (99, '{\"op\":\"PATCH\",\"type\":\"customers\",\"id\":\"q\"}')");
  zanvo::test::await(connector->uploadData(*store));
  ASSERT_EQ(backend.calls.size(), 3u);
  EXPECT_EQ(backend.calls[0].op, "update");
  // Only the changed column is sent, not the whole row.
  EXPECT_EQ(backend.calls[0].values, (QJsonObject{{"name", "new"}}));
  EXPECT_EQ(backend.calls[1].op, "remove");
  EXPECT_EQ(backend.calls[1].id, "p");
  EXPECT_EQ(backend.calls[2].op, "update");
  EXPECT_EQ(backend.calls[2].id, "q");
  EXPECT_TRUE(backend.calls[2].values.isEmpty());
}

TEST_F(ConnectorFixture, PutEntryIdWinsOverAnIdAmongTheValues) {
  // The entry is written straight into the queue so that its own id and the id among its values
  // can differ.
  store->execute("INSERT INTO ps_crud(tx_id, data) VALUES (1, '{\"op\":\"PUT\",\"type\":\"customers\",\"id\":\"real\",\"data\":{\"id\":\"fake\",\"name\":\"x\"}}')");
  zanvo::test::await(connector->uploadData(*store));
  ASSERT_EQ(backend.calls.size(), 1u);
  EXPECT_EQ(backend.calls[0].values.value("id").toString(), "real");
}

TEST_F(ConnectorFixture, TheTwoHundredAndFirstDroppedWriteEvictsTheOldest) {
  int notified = 0;
  QObject::connect(connector.get(), &SupabaseConnector::droppedWritesChanged, [&] { ++notified; });
  // The ids run from 0 to 200. With room for 200 entries, the last one pushes out id 0 and leaves
  // 1 at the front.
  for (int i = 0; i < 201; ++i) connector->recordDroppedWrite({"sales", QString::number(i), "23514", "check"});
  ASSERT_EQ(connector->droppedWrites().size(), 200u);
  EXPECT_EQ(connector->droppedWrites().front().id, "1");
  EXPECT_EQ(connector->droppedWrites().back().id, "200");
  // The signal comes once for each recorded write, including the one that evicts another.
  EXPECT_EQ(notified, 201);
  connector->clearDroppedWrites();
  EXPECT_TRUE(connector->droppedWrites().empty());
}

TEST_F(ConnectorFixture, TokenExpiringWithinSixtySecondsIsRefreshedFirst) {
  struct Case { qint64 expiresIn; int refreshes; };
  // The limit is strict: 59 s left refreshes and 60 s does not. A token that expired 5 s ago is
  // refreshed too. No lifetime is set here, so the full minute applies.
  for (const Case& k : {Case{59, 1}, Case{60, 0}, Case{-5, 1}, Case{3600, 0}}) {
    SCOPED_TRACE(k.expiresIn);
    AuthSession s;
    s.accessToken = "tok";
    s.user.id = "u1";
    s.expiresAt = 1'000'000 + k.expiresIn;
    backend.session = s;
    backend.refreshCalls = 0;
    auto creds = zanvo::test::await(connector->fetchCredentials());
    ASSERT_TRUE(creds.has_value());
    EXPECT_EQ(backend.refreshCalls, k.refreshes);
    // The fake backend marks a refreshed token with a plus sign, which shows that the new token is
    // handed out and not the one read before the refresh.
    EXPECT_EQ(creds->token, k.refreshes ? "tok+" : "tok");
    EXPECT_EQ(creds->endpoint, "http://127.0.0.1:8080");
  }
}

TEST_F(ConnectorFixture, ShortLivedTokensAreRefreshedAThirdOfTheirLifetimeAhead) {
  // A minute ahead of expiry, a token of 30 s would be refreshed at every connection.
  struct Case { qint64 lifetime; qint64 left; int refreshes; };
  // The margin is a third of the lifetime, but at most 60 s: 10 s for a token of 30 s, so 9 s left
  // refreshes and 20 s does not; 25 s for one of 75 s; and 60 s, not 1200 s, for one of 3600 s.
  for (const Case& k : {Case{30, 20, 0}, Case{30, 9, 1}, Case{75, 26, 0}, Case{75, 24, 1}, Case{3600, 61, 0}, Case{3600, 59, 1}}) {
    SCOPED_TRACE(QString("%1/%2").arg(k.lifetime).arg(k.left).toStdString());
    AuthSession s;
    s.accessToken = "tok";
    s.user.id = "u1";
    s.expiresIn = k.lifetime;
    s.expiresAt = 1'000'000 + k.left;
    backend.session = s;
    backend.refreshCalls = 0;
    zanvo::test::await(connector->fetchCredentials());
    EXPECT_EQ(backend.refreshCalls, k.refreshes);
  }
}

TEST_F(ConnectorFixture, ATokenTheSyncServiceRefusedIsRefreshedBeforeItIsHandedOutAgain) {
  // The sync service answered 401 (revoked, or expired by a clock the till cannot see): handing
  // out the same token again would be refused again, for as long as the till is up.
  auto creds = zanvo::test::await(connector->fetchCredentials());
  ASSERT_TRUE(creds);
  EXPECT_EQ(creds->token, "token-u1");
  // This marks the token handed out last as refused. Its expiry alone would not cause a refresh.
  connector->invalidateCredentials();
  creds = zanvo::test::await(connector->fetchCredentials());
  EXPECT_EQ(backend.refreshCalls, 1);
  EXPECT_EQ(creds->token, "token-u1+");
  creds = zanvo::test::await(connector->fetchCredentials());
  EXPECT_EQ(backend.refreshCalls, 1) << "a good token is not refreshed again";

  // Refreshed meanwhile by the backend client itself, or a new sign-in: the new token is
  // handed out without another refresh.
  connector->invalidateCredentials();
  // The session now holds a different token from the refused one, so the mark no longer applies to
  // it.
  backend.signInAs("u2");
  creds = zanvo::test::await(connector->fetchCredentials());
  EXPECT_EQ(backend.refreshCalls, 1);
  EXPECT_EQ(creds->token, "token-u2");
}

TEST_F(ConnectorFixture, FailedRefreshIsReportedAndTheOldTokenIsUsed) {
  AuthSession s;
  s.accessToken = "old";
  s.user.id = "u1";
  // Ten seconds left is inside the margin, so a refresh is tried, yet the old token has not
  // expired and can still be used when that fails.
  s.expiresAt = 1'000'010;
  backend.session = s;
  backend.onRefresh = []() -> std::optional<AuthSession> { throw AuthConnectionError("offline"); };
  auto creds = zanvo::test::await(connector->fetchCredentials());
  ASSERT_TRUE(creds.has_value());
  EXPECT_EQ(creds->token, "old");
  ASSERT_EQ(reports.size(), 1u);
  // The failure does not reach the caller, so the report is the only trace of it.
  EXPECT_EQ(reports[0].second, "sync.refresh");
}

// Being signed out is a normal state here, so the caller gets an empty result and not an
// exception.
TEST_F(ConnectorFixture, NoSessionGivesNoCredentialsAndReportsNothing) {
  backend.session.reset();
  EXPECT_FALSE(zanvo::test::await(connector->fetchCredentials()).has_value());
  EXPECT_TRUE(reports.empty());
}

TEST_F(ConnectorFixture, InvalidEndpointFailsTheCredentials) {
  AuthSession s;
  s.accessToken = "t";
  s.user.id = "u";
  backend.session = s;
  SupabaseConnector bad(backend, "not a url");
  // Constructing the connector with a bad address succeeds; the error appears only when
  // credentials are asked for.
  EXPECT_THROW(zanvo::test::await(bad.fetchCredentials()), AppError);
}

TEST_F(ConnectorFixture, PendingUploadQueueListsChangesWithColumnsInOrder) {
  store->execute("INSERT INTO customers(id, name, phone) VALUES ('a', 'A', '1')");
  // This entry lacks an operation, a table, values and a transaction. The listing must still show
  // it, with question marks for the missing names.
  store->execute("INSERT INTO ps_crud(tx_id, data) VALUES (NULL, '{\"id\":\"z\"}')");
  auto ops = SupabaseConnector::pendingUploadQueue(*store);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].op, "PUT");
  EXPECT_EQ(ops[0].table, "customers");
  EXPECT_EQ(ops[0].id, "a");
  EXPECT_EQ(ops[0].columns, (QStringList{"name", "phone"}));
  EXPECT_TRUE(ops[0].txId.has_value());
  EXPECT_EQ(ops[1].op, "?");
  EXPECT_EQ(ops[1].table, "?");
  EXPECT_FALSE(ops[1].txId.has_value());
  EXPECT_TRUE(ops[1].columns.isEmpty());

  // Text that is not JSON fails the whole listing, unlike an entry with missing fields.
  store->execute("INSERT INTO ps_crud(tx_id, data) VALUES (1, 'not json')");
  EXPECT_THROW(SupabaseConnector::pendingUploadQueue(*store), FormatError);
}

TEST_F(ConnectorFixture, WithoutASessionNothingIsSentAndNothingDropped) {
  insertThree();
  backend.session.reset();
  // The missing session is noticed before any call is made, and its own error type tells the
  // caller that a sign-in is needed.
  EXPECT_THROW(zanvo::test::await(connector->uploadData(*store)), UploadNeedsSignInError);
  EXPECT_TRUE(backend.calls.empty());
  EXPECT_EQ(store->pendingUploadCount(), 3);
  EXPECT_TRUE(connector->droppedWrites().empty());

  backend.signInAs("u1");
  zanvo::test::await(connector->uploadData(*store));
  EXPECT_EQ(backend.calls.size(), 3u);
  EXPECT_EQ(store->pendingUploadCount(), 0);
}

// A privilege refusal is the change's fault only when a signed-in user's own token was refused
// by a policy (403); one answered to a missing or refused token, or after the session ended
// during the call, keeps the change.
TEST_F(ConnectorFixture, PrivilegeRefusalDropsOnlyWhenTheUsersTokenWasRefusedByAPolicy) {
  struct Case {
    const char* name;
    int status;
    bool signOutDuringCall;
    bool dropped;
  };
  for (const Case& k : {Case{"policy refusal of the user's token", 403, false, true},
                        Case{"anon or refused token", 401, false, false},
                        Case{"session ended during the call", 403, true, false}}) {
    SCOPED_TRACE(k.name);
    // The last case ends the session during its call, so every case signs in afresh.
    backend.signInAs("u1");
    store->execute("DELETE FROM ps_crud");
    store->execute("INSERT OR REPLACE INTO customers(id, name) VALUES ('x', ?)", {QString(k.name)});
    const Case c = k;
    backend.failWith = [this, c](const BackendCall&) {
      // The session disappears after the call has begun, so a check made only before sending would
      // miss it and drop the change.
      if (c.signOutDuringCall) backend.session.reset();
      return std::make_exception_ptr(DataApiError("permission denied", "42501", c.status));
    };
    bool threw = false;
    try {
      zanvo::test::await(connector->uploadData(*store));
    } catch (const DataApiError&) {
      threw = true;
    }
    EXPECT_EQ(threw, !k.dropped);
    EXPECT_EQ(store->pendingUploadCount(), k.dropped ? 0 : 1);
    EXPECT_EQ(connector->droppedWrites().size(), k.dropped ? 1u : 0u);
    // The list outlives an upload, so it is emptied to let the next case count from zero.
    connector->clearDroppedWrites();
  }
}

// After a failed batch the next one is half as long (down to one entry) and no longer than the
// part the server took; each completed batch lets it grow back to a hundred.
TEST_F(ConnectorFixture, FailedBatchesShrinkAndCompletedOnesGrowBack) {
  // All 500 rows share one transaction, so the limit has to split a transaction as well as join
  // several.
  store->writeTransaction([](SqlExecutor& tx) {
    for (int i = 0; i < 500; ++i) tx.execute("INSERT INTO customers(id, name) VALUES (?, 'n')", {QString("c%1").arg(i, 3, 10, QChar('0'))});
  });
  int failAtCall = -1;
  int callNo = 0;
  backend.failWith = [&](const BackendCall&) -> std::exception_ptr {
    // Calls are counted from 0, so failAt is also the number of entries taken before the failure,
    // and -1 never matches.
    return callNo++ == failAtCall ? std::make_exception_ptr(SocketError("reset")) : nullptr;
  };
  // Makes one upload and returns how many entries left the queue, which is 0 when the batch fails.
  auto attempt = [&](int failAt) {
    callNo = 0;
    failAtCall = failAt;
    const qint64 before = store->pendingUploadCount();
    try {
      zanvo::test::await(connector->uploadData(*store));
    } catch (const SocketError&) {
    }
    return before - store->pendingUploadCount();
  };
  EXPECT_EQ(connector->batchLimit(), 100);
  // Sixty were taken, but half of 100 is smaller, so the limit becomes 50.
  EXPECT_EQ(attempt(60), 0);  // 60 taken, the 61st lost: nothing completes
  EXPECT_EQ(connector->batchLimit(), 50);
  // With nothing taken, only the halving counts, or the limit would fall to zero.
  EXPECT_EQ(attempt(0), 0);  // the first lost
  EXPECT_EQ(connector->batchLimit(), 25);
  // Half of 25 is 12, but only ten were taken, so the limit becomes 10.
  EXPECT_EQ(attempt(10), 0);  // ten taken
  EXPECT_EQ(connector->batchLimit(), 10);
  // Halving rounds down, 10 to 5 to 2 to 1, and stops at one so that the queue can still move.
  for (int limit : {5, 2, 1, 1}) {
    attempt(0);
    EXPECT_EQ(connector->batchLimit(), limit);
  }
  // Each completed batch doubles the limit, so the uploads take 1, 2 and 4 entries.
  EXPECT_EQ(attempt(-1), 1);
  EXPECT_EQ(attempt(-1), 2);
  EXPECT_EQ(attempt(-1), 4);
  // These six take 8, 16, 32, 64, 100 and 100 entries, the limit stopping at 100. With the seven
  // before them that makes 327, leaving 173 of the 500, enough for the full batch checked last.
  for (int i = 0; i < 6; ++i) attempt(-1);
  EXPECT_EQ(connector->batchLimit(), 100);
  EXPECT_EQ(attempt(-1), 100);
}
