/*
 * Runs the real HTTP client against a local fake server and checks both sides: the requests that
 * went out, and the session, events and errors that came back. A test sets the server's handler,
 * starts a call and awaits it, then reads the recorded requests. Time is kept twice: `now` is the
 * wall clock, and a fake steady clock moves the refresh timer only when a test advances it, so
 * hours pass at once. The clients of one test share a session file, so a new client picks up a
 * session that was not signed out.
 */
#include "support/FakeHttpServer.h"
#include "platform/backend/HttpBackendClient.h"
#include "support/TestUtil.h"
#include "support/Await.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::FakeHttpServer;
using zanvo::test::HttpReply;
using zanvo::test::HttpRequest;

namespace {

// Writes the expiry both ways, as a point in time and as seconds from now. They are separate
// arguments so that a test can make the point in time disagree with the client's own wall clock.
QByteArray sessionAnswer(const QString& access, const QString& refresh, qint64 expiresAt, qint64 expiresIn,
                         const QString& userId = "u-1") {
  QJsonObject o{{"access_token", access}, {"token_type", "bearer"}, {"expires_in", expiresIn}, {"expires_at", expiresAt},
                {"refresh_token", refresh}, {"user", QJsonObject{{"id", userId}, {"email", "a@b.pk"}}}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A body that is not a JSON object gives an empty object, so a wrong request shows up as a failed
// comparison.
QJsonObject bodyOf(const HttpRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

// Clients keep pointers to the members here: the clock directly, and `now` through a lambda. The
// tests hold their clients as locals, which are gone before the fixture is.
struct HttpClientFixture : ::testing::Test {
  QTemporaryDir dir;
  FakeHttpServer server;
  qint64 now = 2'000'000'000;  // the wall clock, the server's and the till's alike
  FakeSessionClock clock;       // the steady clock the token's life is counted on
  // Copied into the options by makeClient, so a test that wants another margin must set it before
  // making its client.
  int refreshMargin = 90;

  std::unique_ptr<HttpBackendClient> makeClient() {
    HttpBackendClient::Options o;
    // The added slash makes the base address end in one, while the tests expect paths such as
    // /auth/v1/token with a single slash in front.
    o.url = server.url() + "/";
    o.anonKey = "anon-key";
    // The folder `support` does not exist in a new temporary directory, so storing a session also
    // has to create it.
    o.sessionFile = dir.filePath("support/auth_session.json");
    o.requestTimeoutMs = 5000;
    o.refreshMarginSeconds = refreshMargin;
    o.nowSeconds = [this] { return now; };
    o.clock = &clock;
    return std::make_unique<HttpBackendClient>(o);
  }
  // A session answer whose token expires at `expiresAt` on the server's clock.
  QByteArray sessionJson(const QString& access, const QString& refresh, qint64 expiresAt, const QString& userId = "u-1") const {
    // Takes the remaining seconds from `now`, so both forms of the expiry agree. With `now + 60`
    // the answer says 60 seconds.
    return sessionAnswer(access, refresh, expiresAt, expiresAt - now, userId);
  }
  // The handler stays in place afterwards and gives the same session to whatever is asked next, so
  // a test sets its own handler before further calls. The answer is captured by value because the
  // handler outlives this function.
  void signIn(HttpBackendClient& c, qint64 expiresAt) {
    const QByteArray answer = sessionJson("acc-1", "ref-1", expiresAt);
    server.handler = [answer](const HttpRequest&) { return HttpReply{200, answer}; };
    zanvo::test::await(c.signInWithPassword("a@b.pk", "pw"));
  }
};

}  // namespace

TEST_F(HttpClientFixture, PasswordSignInWithEmailOrPhoneKeepsAndStoresTheSession) {
  auto c = makeClient();
  QSignalSpy events(c.get(), &BackendClient::authStateChanged);
  signIn(*c, now + 3600);
  ASSERT_EQ(server.requests.size(), 1u);
  const auto& r = server.requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path(), "/auth/v1/token");
  EXPECT_EQ(r.query("grant_type"), "password");
  EXPECT_EQ(bodyOf(r), (QJsonObject{{"email", "a@b.pk"}, {"password", "pw"}}));
  EXPECT_EQ(r.headers.value("apikey"), "anon-key");
  // No user is signed in when this request goes out, so the public key stands in for an access
  // token.
  EXPECT_EQ(r.headers.value("authorization"), "Bearer anon-key");
  ASSERT_TRUE(c->currentSession());
  EXPECT_EQ(c->currentSession()->user.id, "u-1");
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0][0].value<AuthStateChange>().event, AuthEvent::signedIn);

  // Stored for the user alone.
  QFile f(dir.filePath("support/auth_session.json"));
  ASSERT_TRUE(f.exists());
  // A mask of the group and other bits. Zero means that neither may read or write the file with
  // the tokens.
  EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);

  // A login without an @ goes out in the phone field, and the spaces around it are cut off first.
  zanvo::test::await(c->signInWithPassword(" +923001234567 ", "pw"));
  EXPECT_EQ(bodyOf(server.requests.back()), (QJsonObject{{"phone", "+923001234567"}, {"password", "pw"}}));
}

// The first client is destroyed at the end of its block, so the session file is all that carries
// the session to the second one.
TEST_F(HttpClientFixture, SessionIsRestoredAtStartAndForgottenAtSignOut) {
  {
    auto c = makeClient();
    signIn(*c, now + 3600);
  }
  auto c = makeClient();
  ASSERT_TRUE(c->currentSession());
  EXPECT_EQ(c->currentSession()->accessToken, "acc-1");
  // The spy is attached after the client was made and still sees the event: the restored session
  // is announced from the event loop, not from the constructor.
  QSignalSpy events(c.get(), &BackendClient::authStateChanged);
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return events.size() == 1; }));
  EXPECT_EQ(events[0][0].value<AuthStateChange>().event, AuthEvent::initialSession);

  server.handler = [](const HttpRequest&) { return HttpReply{204, ""}; };
  zanvo::test::await(c->signOut());
  EXPECT_EQ(server.requests.back().path(), "/auth/v1/logout");
  EXPECT_EQ(server.requests.back().query("scope"), "local");
  // Sign-out has to go out with the user's own token, so the session may be forgotten only after
  // the request has been made.
  EXPECT_EQ(server.requests.back().headers.value("authorization"), "Bearer acc-1");
  EXPECT_FALSE(c->currentSession());
  EXPECT_FALSE(QFile::exists(dir.filePath("support/auth_session.json")));
  EXPECT_EQ(events.back()[0].value<AuthStateChange>().event, AuthEvent::signedOut);
}

// With the server closed the sign-out request can't succeed, but the call must return without
// throwing and the session must still be gone.
TEST_F(HttpClientFixture, SignOutOfflineStillForgetsTheSessionOnThisDevice) {
  auto c = makeClient();
  signIn(*c, now + 3600);
  server.close();
  zanvo::test::await(c->signOut());
  EXPECT_FALSE(c->currentSession());
}

// The server words its errors in two ways: `error_code` with `msg`, or `error` with
// `error_description`. The numeric `code` in the first form repeats the status and is not what
// code() returns. A body that is not JSON gives an empty code and becomes the message itself.
TEST_F(HttpClientFixture, AuthErrorsKeepCodeAndStatusInBothBodyForms) {
  auto c = makeClient();
  struct Case { int status; QByteArray body; const char* code; const char* msg; };
  for (const Case& k : {Case{400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})",
                             "invalid_credentials", "Invalid login credentials"},
                        Case{400, R"({"error":"invalid_grant","error_description":"Email not confirmed"})",
                             "invalid_grant", "Email not confirmed"},
                        Case{429, R"({"code":429,"error_code":"over_request_rate_limit","msg":"Too many"})",
                             "over_request_rate_limit", "Too many"},
                        Case{500, "oops", "", "oops"}}) {
    server.handler = [&](const HttpRequest&) { return HttpReply{k.status, k.body}; };
    try {
      zanvo::test::await(c->signInWithPassword("a@b.pk", "bad"));
      ADD_FAILURE() << "no error";
    } catch (const AuthError& e) {
      EXPECT_EQ(e.code(), k.code);
      EXPECT_EQ(e.httpStatus(), k.status);
      EXPECT_EQ(e.message(), k.msg);
      EXPECT_EQ(e.kindName(), "AuthError");
    }
  }
  EXPECT_FALSE(c->currentSession());
}

// The same lost connection has two error types, one for auth calls and one for data calls, so
// callers of each can catch their own.
TEST_F(HttpClientFixture, UnreachableServerGivesConnectionErrorKinds) {
  auto c = makeClient();
  server.close();
  EXPECT_THROW(zanvo::test::await(c->signInWithPassword("a@b.pk", "pw")), AuthConnectionError);
  EXPECT_THROW(zanvo::test::await(c->select("products", Query())), SocketError);
}

TEST_F(HttpClientFixture, ReadPercentEncodesEveryValueAndUsesTheAccessToken) {
  auto c = makeClient();
  signIn(*c, now + 3600);
  server.handler = [](const HttpRequest&) { return HttpReply{200, R"([{"id":"1"}])"}; };
  Query q;
  q.select = "*,sale_items(*)";
  // The values hold characters that mean something in a query string or in a list: an ampersand
  // and an equals sign in the name, a comma inside one of the ids.
  q.eq("name", "a&b=c, d").where("price", "gte", "10").in("id", {"x", "y,z"}).orderBy("sold_at.desc.nullslast").limitTo(5).offsetBy(10);
  q.orGroup = "(name.ilike.*ali*,phone.eq.0300)";
  auto rows = zanvo::test::await(c->select("customers", q));
  ASSERT_EQ(rows.size(), 1);
  const auto& r = server.requests.back();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path(), "/rest/v1/customers");
  EXPECT_EQ(r.headers.value("authorization"), "Bearer acc-1");
  // Looks at the text as sent. A bare ampersand would end the name filter after `a` and start
  // another parameter.
  EXPECT_FALSE(r.rawQuery().contains("a&b")) << r.rawQuery().toStdString();
  EXPECT_EQ(r.query("name"), "eq.a&b=c, d");
  EXPECT_EQ(r.query("price"), "gte.10");
  // Each list item is quoted, which keeps `y,z` one item; without the quotes the server would read
  // three.
  EXPECT_EQ(r.query("id"), R"(in.("x","y,z"))");
  EXPECT_EQ(r.query("select"), "*,sale_items(*)");
  EXPECT_EQ(r.query("or"), "(name.ilike.*ali*,phone.eq.0300)");
  EXPECT_EQ(r.query("order"), "sold_at.desc.nullslast");
  EXPECT_EQ(r.query("limit"), "5");
  EXPECT_EQ(r.query("offset"), "10");
}

// The answers have an empty body, which a write must accept. The three calls map to POST, PATCH
// and DELETE, and the last two name their row with an id filter in the query.
TEST_F(HttpClientFixture, WritesGoByIdWithTheRightVerbsAndHeaders) {
  auto c = makeClient();
  server.handler = [](const HttpRequest&) { return HttpReply{201, ""}; };
  zanvo::test::await(c->upsert("customers", QJsonObject{{"id", "c1"}, {"name", "Ali"}}));
  zanvo::test::await(c->update("customers", "c1&x=1", QJsonObject{{"name", "B"}}));
  zanvo::test::await(c->remove("customers", "c1"));
  ASSERT_EQ(server.requests.size(), 3u);
  EXPECT_EQ(server.requests[0].method, "POST");
  // Asks the server to merge into an existing row with the same key, so sending an upsert twice is
  // not an error, and to send no row back.
  EXPECT_EQ(server.requests[0].headers.value("prefer"), "resolution=merge-duplicates,return=minimal");
  EXPECT_EQ(bodyOf(server.requests[0]).value("name").toString(), "Ali");
  EXPECT_EQ(server.requests[1].method, "PATCH");
  // An id is encoded like any other value. Sent bare, `c1&x=1` would address the row c1 and add a
  // filter on x.
  EXPECT_EQ(server.requests[1].query("id"), "eq.c1&x=1");
  EXPECT_EQ(server.requests[2].method, "DELETE");
  EXPECT_EQ(server.requests[2].query("id"), "eq.c1");
}

// The code in a data error is text from the database and is kept apart from the HTTP status, since
// a caller may need either. The second half shows that a function call fails in the same form as a
// table write.
TEST_F(HttpClientFixture, DataErrorsKeepSqlStateAndStatus) {
  auto c = makeClient();
  server.handler = [](const HttpRequest&) {
    return HttpReply{409, R"({"code":"23505","message":"duplicate key value","details":"Key (id)=(x) exists","hint":null})"};
  };
  try {
    zanvo::test::await(c->upsert("customers", QJsonObject{{"id", "x"}}));
    ADD_FAILURE();
  } catch (const DataApiError& e) {
    EXPECT_EQ(e.code(), "23505");
    EXPECT_EQ(e.httpStatus(), 409);
    EXPECT_EQ(e.message(), "duplicate key value");
    EXPECT_EQ(e.details(), "Key (id)=(x) exists");
  }
  server.handler = [](const HttpRequest&) { return HttpReply{400, R"({"code":"P0001","message":"stock too low"})"}; };
  try {
    zanvo::test::await(c->rpc("seed_shop_products", QJsonObject{{"p_shop_id", "s"}}));
    ADD_FAILURE();
  } catch (const DataApiError& e) {
    EXPECT_EQ(e.code(), "P0001");
    EXPECT_EQ(e.httpStatus(), 400);
  }
  EXPECT_EQ(server.requests.back().path(), "/rest/v1/rpc/seed_shop_products");
}

// A function may answer with a bare value, not just an object or an array. Each body must come
// back as it was sent, JSON null included.
TEST_F(HttpClientFixture, RpcReturnsScalarsObjectsAndArrays) {
  auto c = makeClient();
  for (const QByteArray& body : QList<QByteArray>{"true", "42", "\"text\"", R"({"a":1})", "[1,2]", "null"}) {
    server.handler = [&](const HttpRequest&) { return HttpReply{200, body}; };
    const QJsonValue v = zanvo::test::await(c->rpc("check_phone_available", QJsonObject{{"p_phone", "0300"}}));
    // A QJsonDocument holds an array or an object, so the value is wrapped in an array to print
    // it: 42 is compared as [42].
    EXPECT_EQ(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact), "[" + body + "]");
  }
}

// The whole body is kept as details, so the form can find the field at fault, and its `error` text
// becomes the message. The function's name is the last part of the path.
TEST_F(HttpClientFixture, EdgeFunctionFailureCarriesStatusAndBody) {
  auto c = makeClient();
  server.handler = [](const HttpRequest&) { return HttpReply{409, R"({"error":"phone taken","field":"phone"})"}; };
  try {
    zanvo::test::await(c->invokeFunction("signup-shop", QJsonObject{{"phone", "0300"}}));
    ADD_FAILURE();
  } catch (const EdgeFunctionError& e) {
    EXPECT_EQ(e.status(), 409);
    EXPECT_EQ(e.details().toObject().value("field").toString(), "phone");
    EXPECT_EQ(e.message(), "phone taken");
  }
  EXPECT_EQ(server.requests.back().path(), "/functions/v1/signup-shop");
  server.handler = [](const HttpRequest&) { return HttpReply{200, R"({"ok":true})"}; };
  EXPECT_TRUE(zanvo::test::await(c->invokeFunction("create-staff-user", {})).toObject().value("ok").toBool());
}

// The refresh must send the token from the sign-in, ref-1, and then replace both tokens. The
// second refresh is refused with an auth error code, which drops the session and publishes a
// sign-out as well as throwing.
TEST_F(HttpClientFixture, RefreshReplacesTheSessionAndARefusedRefreshSignsOut) {
  auto c = makeClient();
  signIn(*c, now + 3600);
  QSignalSpy events(c.get(), &BackendClient::authStateChanged);
  server.handler = [&](const HttpRequest&) { return HttpReply{200, sessionJson("acc-2", "ref-2", now + 7200)}; };
  auto s = zanvo::test::await(c->refreshSession());
  ASSERT_TRUE(s);
  EXPECT_EQ(bodyOf(server.requests.back()), (QJsonObject{{"refresh_token", "ref-1"}}));
  EXPECT_EQ(server.requests.back().query("grant_type"), "refresh_token");
  EXPECT_EQ(c->currentSession()->accessToken, "acc-2");
  EXPECT_EQ(events.back()[0].value<AuthStateChange>().event, AuthEvent::tokenRefreshed);

  server.handler = [](const HttpRequest&) {
    return HttpReply{400, R"({"code":400,"error_code":"refresh_token_already_used","msg":"Invalid Refresh Token"})"};
  };
  EXPECT_THROW(zanvo::test::await(c->refreshSession()), AuthError);
  EXPECT_FALSE(c->currentSession());
  EXPECT_EQ(events.back()[0].value<AuthStateChange>().event, AuthEvent::signedOut);
}

// A request checks the remaining life by itself, apart from the timer: with the margin at 0, five
// seconds left is still too little to send the old token.
TEST_F(HttpClientFixture, ExpiredTokenIsRefreshedBeforeADataRequest) {
  refreshMargin = 0;
  auto c = makeClient();
  // Signed in with an hour to go, then the clock moves to five seconds before expiry: the
  // client's own refresh timer (at expiry here) has not fired, so only the request refreshes.
  signIn(*c, now + 3600);
  clock.advanceMs(3595 * 1000);
  server.handler = [&](const HttpRequest& r) {
    // Sign-in and refresh share this path, but the sign-in is already done, so this answers the
    // refresh. The read must wait for it, or it would go out with acc-1.
    if (r.path() == "/auth/v1/token") return HttpReply{200, sessionJson("acc-new", "ref-2", now + 3600)};
    return HttpReply{200, "[]"};
  };
  zanvo::test::await(c->select("products", Query()));
  EXPECT_EQ(server.requests.back().headers.value("authorization"), "Bearer acc-new");
}

// The token lives 60 seconds and the margin is 90, so taking the margin off would put the refresh
// in the past. The client waits for a share of the life instead, and moving the clock 40 seconds
// is enough to start it.
TEST_F(HttpClientFixture, SessionIsRefreshedByItselfBeforeExpiry) {
  auto c = makeClient();
  server.handler = [&](const HttpRequest& r) {
    if (r.query("grant_type") == "refresh_token") return HttpReply{200, sessionJson("acc-auto", "ref-2", now + 3600)};
    return HttpReply{200, sessionJson("acc-1", "ref-1", now + 60)};  // already inside the refresh margin
  };
  zanvo::test::await(c->signInWithPassword("a@b.pk", "pw"));
  clock.advanceMs(40'000);  // two thirds of its minute
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return c->currentSession() && c->currentSession()->accessToken == "acc-auto"; }));
}

TEST_F(HttpClientFixture, PasswordUpdateSendsThePasswordAndPublishesUserUpdated) {
  auto c = makeClient();
  signIn(*c, now + 3600);
  // Attached after the sign-in, so the list holds just what the password change publishes.
  QSignalSpy events(c.get(), &BackendClient::authStateChanged);
  server.handler = [](const HttpRequest&) { return HttpReply{200, R"({"id":"u-1","email":"a@b.pk"})"}; };
  auto user = zanvo::test::await(c->updatePassword("n3w-secret"));
  EXPECT_EQ(user.id, "u-1");
  EXPECT_EQ(server.requests.back().method, "PUT");
  EXPECT_EQ(server.requests.back().path(), "/auth/v1/user");
  EXPECT_EQ(bodyOf(server.requests.back()), (QJsonObject{{"password", "n3w-secret"}}));
  EXPECT_EQ(events.back()[0].value<AuthStateChange>().event, AuthEvent::userUpdated);

  server.handler = [](const HttpRequest&) { return HttpReply{422, R"({"code":422,"error_code":"same_password","msg":"same"})"}; };
  try {
    zanvo::test::await(c->updatePassword("n3w-secret"));
    ADD_FAILURE();
  } catch (const AuthError& e) {
    EXPECT_EQ(e.code(), "same_password");
    EXPECT_EQ(e.httpStatus(), 422);
  }
}

namespace {

// Runs the client's clock `seconds` forward, letting each refresh it starts finish before going
// on; stops early past `maxRefreshes`. Returns the number of refresh requests the server saw.
int runClock(FakeSessionClock& clock, HttpBackendClient& c, FakeHttpServer& server, qint64 seconds, int maxRefreshes = 100) {
  const qint64 end = clock.nowMs() + seconds * 1000;
  auto refreshes = [&] {
    int n = 0;
    for (const auto& r : server.requests) n += r.query("grant_type") == "refresh_token";
    return n;
  };
  while (clock.nowMs() < end && refreshes() <= maxRefreshes) {
    const auto due = clock.nextDueMs();
    // Moves to the next planned timer, but not past the end: with a timer due in 50 seconds and 20
    // left, it moves 20. A timer already due gives a step of 0, and with none planned it goes
    // straight to the end. One big leap would skip the refreshes that each new token plans.
    clock.advanceMs(due ? std::clamp<qint64>(*due - clock.nowMs(), 0, end - clock.nowMs()) : end - clock.nowMs());
    // The network is real while the clock is not, so the answer must arrive before time moves on,
    // or the new token would seem to come late.
    EXPECT_TRUE(zanvo::test::waitUntil([&] { return !c.refreshInFlight(); }, 60000));
  }
  return refreshes();
}

}  // namespace

TEST_F(HttpClientFixture, ATokenIsRefreshedAFewTimesInItsLifetimeWhateverItsLength) {
  // A fixed margin of 90 s made tokens shorter than that refresh at once, and every new token
  // at once again: dozens of refreshes a second.
  struct Case { qint64 lifetime; qint64 seconds; };
  // Lifetimes below and above the 90 second margin. A 30 second token over 180 seconds has 6
  // lifetimes, so 5 to 12 refreshes pass; 70 seconds over 180 counts as 2 whole lifetimes, so 1 to
  // 4 pass.
  for (const Case& k : {Case{30, 180}, Case{70, 180}, Case{3600, 7200}}) {
    SCOPED_TRACE(k.lifetime);
    auto c = makeClient();
    // Set in the handler and checked at the end, because the token's remaining life has to be read
    // at the moment its refresh reaches the server.
    bool lapsed = false;
    int serial = 0;
    server.handler = [&](const HttpRequest& r) {
      if (r.query("grant_type") == "refresh_token") {
        // Never too late: the token presented still had time left.
        const auto life = c->tokenLife();
        lapsed = lapsed || !life || life->secondsLeft <= 0;
      }
      // Each answer carries new numbered tokens with a full lifetime, so every refresh plans the
      // next one.
      return HttpReply{200, sessionJson("acc-" + QString::number(++serial), "ref-" + QString::number(serial), now + k.lifetime)};
    };
    zanvo::test::await(c->signInWithPassword("a@b.pk", "pw"));
    // Leaves the sign-in out, so that runClock starts counting from nothing.
    server.requests.clear();
    const int refreshes = runClock(clock, *c, server, k.seconds);
    const int lifetimes = int(k.seconds / k.lifetime);
    EXPECT_LE(refreshes, 2 * lifetimes) << "at most two refreshes a lifetime";
    EXPECT_GE(refreshes, lifetimes - 1) << "each token is replaced before it runs out";
    EXPECT_FALSE(lapsed);
    ASSERT_TRUE(c->currentSession());
    // Also removes the stored session. Without it the client of the next case would start with
    // this one's token.
    zanvo::test::await(c->signOut());
    server.requests.clear();
  }
}

TEST_F(HttpClientFixture, TheTokensLifeIsCountedFromItsArrivalNotByTheTillsWallClock) {
  // The server's expiry time is on its own clock; a till set a day behind read a token of an
  // hour as one of 25 hours and never refreshed it (a day ahead: as long dead).
  for (qint64 offset : {-86400, 86400}) {
    SCOPED_TRACE(offset);
    const qint64 serverNow = now;
    auto c = makeClient();
    // Moves only the till's clock. Both answers below still use serverNow for the expiry, as a
    // server with the right time would.
    now = serverNow + offset;  // the till's wall clock
    const QByteArray first = sessionAnswer("acc-1", "ref-1", serverNow + 3600, 3600);
    const QByteArray next = sessionAnswer("acc-2", "ref-2", serverNow + 3600, 3600);
    server.handler = [&](const HttpRequest& r) {
      return HttpReply{200, r.query("grant_type") == "refresh_token" ? next : first};
    };
    zanvo::test::await(c->signInWithPassword("a@b.pk", "pw"));
    server.requests.clear();
    ASSERT_TRUE(c->tokenLife());
    // Exactly the 3600 seconds of the answer, since the steady clock has not moved. Worked out
    // from the wall clock it would be 90000 for the till a day behind, and negative for the one a
    // day ahead.
    EXPECT_EQ(c->tokenLife()->secondsLeft, 3600);
    // The refresh is due 90 seconds before the end, at 3510. This run stops at 3509 and must see
    // none; the next goes to 3511 and must see one.
    EXPECT_EQ(runClock(clock, *c, server, 3600 - 91), 0) << "refreshed long before it was due";
    EXPECT_EQ(runClock(clock, *c, server, 2), 1) << "not refreshed before it ran out";
    EXPECT_EQ(c->currentSession()->accessToken, "acc-2");
    // Puts the wall clock back so that the second offset starts from the same server time as the
    // first.
    now = serverNow;
    zanvo::test::await(c->signOut());
    server.requests.clear();
  }
}

// Two groups of answers. A cut body, a 500, a 503 and a 400 without a JSON error say nothing about
// the token, so the session stays and a retry is planned. A 400 that names an auth error is a
// refusal and ends the session at once.
TEST_F(HttpClientFixture, ARefreshWithoutAUsableAnswerIsTriedAgainSoonAndOnlyARefusalEndsTheSession) {
  // The server may have taken the refresh token before its answer was lost or cut, and keeps it
  // good for a few seconds only: the same token goes again within about a second, and again
  // at most a few seconds apart. A server that refuses it in words ends the session.
  enum class Answer { cut, fault500, fault503, proxyPage400, alreadyUsed, invalidGrant };
  struct Case { Answer answer; bool ends; };
  for (const Case& k : {Case{Answer::cut, false}, Case{Answer::fault500, false}, Case{Answer::fault503, false},
                        Case{Answer::proxyPage400, false}, Case{Answer::alreadyUsed, true}, Case{Answer::invalidGrant, true}}) {
    SCOPED_TRACE(int(k.answer));
    auto c = makeClient();
    signIn(*c, now + 3600);
    QSignalSpy events(c.get(), &BackendClient::authStateChanged);
    int refreshes = 0;
    server.handler = [&](const HttpRequest& r) -> HttpReply {
      // Lets the sign-out at the end of a case through without counting it.
      if (r.query("grant_type") != "refresh_token") return HttpReply{204, ""};
      // Three answers go wrong, then the fourth carries the session.
      if (++refreshes > 3) return HttpReply{200, sessionJson("acc-2", "ref-2", now + 3600)};
      switch (k.answer) {
        // The first 40 bytes go out and the reply is held open, so the client has a status of 200
        // and half a session until the test drops the connection.
        case Answer::cut: return HttpReply{200, sessionJson("acc-2", "ref-2", now + 3600).left(40), true};
        case Answer::fault500: return HttpReply{500, "upstream failed"};
        case Answer::fault503: return HttpReply{503, ""};
        case Answer::proxyPage400: return HttpReply{400, "<html>Bad Request</html>"};
        case Answer::alreadyUsed:
          return HttpReply{400, R"({"code":400,"error_code":"refresh_token_already_used","msg":"Invalid Refresh Token: Already Used"})"};
        case Answer::invalidGrant: return HttpReply{400, R"({"error":"invalid_grant","error_description":"Invalid Refresh Token"})"};
      }
      return HttpReply{};
    };
    server.requests.clear();
    // Started but not awaited yet: in the cut case the test has to drop the connection while this
    // call is still out.
    auto attempt = c->refreshSession();
    if (k.answer == Answer::cut) {
      ASSERT_TRUE(zanvo::test::waitUntil([&] { return refreshes == 1 && server.openStreams() == 1; }, 60000));
      server.dropStreams();  // the rest of the body never comes
    }
    // The caller hears of the failed try in every case, also where the client will go on retrying
    // by itself.
    EXPECT_THROW(zanvo::test::await(std::move(attempt)), AuthError);
    if (k.ends) {
      EXPECT_FALSE(c->currentSession());
      EXPECT_EQ(events.back()[0].value<AuthStateChange>().event, AuthEvent::signedOut);
      EXPECT_FALSE(clock.nextDueMs()) << "nothing is tried after a refusal";
      // The refusal has already ended the session, so there are no retries to follow and no
      // sign-out is needed before the next case.
      continue;
    }
    ASSERT_TRUE(c->currentSession()) << "a lost answer must not end the session";
    std::vector<qint64> pauses;
    // The call above was the first try. Three planned retries follow, the last of them being the
    // fourth request, which is answered with a session.
    while (refreshes < 4) {
      const auto due = clock.nextDueMs();
      ASSERT_TRUE(due) << "no retry was planned";
      pauses.push_back(*due - clock.nowMs());
      // Taken before the clock moves, so the waits below can't pass on the state from before the
      // retry was sent.
      const int before = refreshes;
      clock.advanceMs(pauses.back());
      if (k.answer == Answer::cut) {
        // The fourth answer is complete and leaves no stream open, so the wait for an open stream
        // applies to the failing tries alone.
        ASSERT_TRUE(zanvo::test::waitUntil([&] { return refreshes > before && (refreshes > 3 || server.openStreams() == 1); }, 60000));
        server.dropStreams();
      }
      ASSERT_TRUE(zanvo::test::waitUntil([&] { return refreshes > before && !c->refreshInFlight(); }, 60000));
    }
    ASSERT_EQ(pauses.size(), 3u);
    EXPECT_LE(pauses[0], 1000) << "the first retry comes within a second";
    EXPECT_LE(pauses[0] + pauses[1] + pauses[2], 9000) << "three retries inside the server's reuse interval";
    for (const auto& r : server.requests) {
      if (r.query("grant_type") == "refresh_token") {
        // Every try must present the same token, because no answer has brought a new one yet.
        EXPECT_EQ(bodyOf(r).value("refresh_token").toString(), "ref-1");
      }
    }
    ASSERT_TRUE(c->currentSession());
    EXPECT_EQ(c->currentSession()->accessToken, "acc-2");
    for (const auto& e : events) EXPECT_NE(e[0].value<AuthStateChange>().event, AuthEvent::signedOut);
    zanvo::test::await(c->signOut());
  }
}

TEST_F(HttpClientFixture, AStale401AfterARefreshGoesAgainWithTheNewTokenWithoutAnotherRefresh) {
  // A read went out with the old token; the refresh landed while it was out, then the read's
  // refusal came. Refreshing again would spend the token just received.
  auto c = makeClient();
  signIn(*c, now + 3600);
  int refreshes = 0;
  // Answers by token: the old one is refused, any other is served. After one refresh the new
  // tokens are acc-2 and ref-2, and a needless second refresh would show as acc-3.
  server.handler = [&](const HttpRequest& r) -> HttpReply {
    if (r.query("grant_type") == "refresh_token") {
      ++refreshes;
      return HttpReply{200, sessionJson("acc-" + QString::number(refreshes + 1), "ref-" + QString::number(refreshes + 1), now + 3600)};
    }
    // The old token's refusal is held open until the test lets it end.
    if (r.headers.value("authorization") == "Bearer acc-1") return HttpReply{401, R"({"code":"PGRST301","message":"JWT expired"})", true};
    return HttpReply{200, "[]"};
  };
  auto read = c->select("products", Query());
  // Makes sure that the read reached the server with acc-1 before the refresh starts. Otherwise it
  // could go out with the new token and nothing stale would be tested.
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return server.openStreams() == 1; }, 60000));
  zanvo::test::await(c->refreshSession());
  ASSERT_EQ(c->currentSession()->accessToken, "acc-2");
  // Lets the 401 arrive when the session already holds acc-2. The client has to see that the
  // refused token is not the current one and repeat the read, giving three requests in all.
  server.endStreams();
  EXPECT_NO_THROW(zanvo::test::await(std::move(read)));
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(server.requests.back().headers.value("authorization"), "Bearer acc-2");
  EXPECT_EQ(c->currentSession()->accessToken, "acc-2");
}

TEST_F(HttpClientFixture, AFailingAuthServiceHearsOneRefreshAtATimeAtMostOneASecondFromEveryCaller) {
  // Two minutes of 503 from the auth service with a dead token: reads (uploads) keep coming,
  // a few every quarter second, each refused with 401. They and the client's own timer share
  // one refresh and one backoff; afterwards the session goes on.
  auto c = makeClient();
  // The server refuses this token from the first read on, whatever life it has left, so reads ask
  // for a refresh as well as the timer.
  signIn(*c, now + 30);
  QSignalSpy events(c.get(), &BackendClient::authStateChanged);
  bool failing = true;
  std::vector<qint64> refreshAt;  // on the session clock
  server.handler = [&](const HttpRequest& r) -> HttpReply {
    if (r.query("grant_type") == "refresh_token") {
      // Recorded before the answer is chosen, so failed refreshes count too. It is the session
      // clock that the gaps are measured on.
      refreshAt.push_back(clock.nowMs());
      if (failing) return HttpReply{503, R"({"message":"upstream unavailable"})"};
      return HttpReply{200, sessionJson("acc-2", "ref-2", now + 3600)};
    }
    if (r.headers.value("authorization") == "Bearer acc-2") return HttpReply{200, "[]"};
    return HttpReply{401, R"({"code":"PGRST301","message":"JWT expired"})"};
  };
  // Counts of reads started and ended. Each running read holds its own share of `settled`, so it
  // can still count itself when its answer comes late.
  auto spawned = std::make_shared<int>(0);
  auto settled = std::make_shared<int>(0);
  auto read = [&] {
    ++*spawned;
    // The client and the counter are passed as parameters, not captured: a coroutine keeps copies
    // of its parameters, while the captures of this temporary lambda would be gone after the first
    // suspension.
    [](HttpBackendClient* client, std::shared_ptr<int> settled) -> QCoro::Task<void> {
      try {
        co_await client->select("products", Query());
      } catch (const std::exception&) {
      }
      // Reached on success and on failure alike, because the question at the end is whether each
      // read finished, not how.
      ++*settled;
    }(c.get(), settled);
  };
  const qint64 start = clock.nowMs();
  // 120 seconds in steps of 250 ms make 480 rounds, and three reads in each make 1440 reads. The
  // server may still hear no more than 120 refreshes.
  while (clock.nowMs() - start < 120'000) {
    for (int i = 0; i < 3; ++i) read();
    ASSERT_TRUE(zanvo::test::waitUntil([&] { return !c->refreshInFlight(); }, 60000));
    zanvo::test::drainEvents();
    // Waits again because handling the pending events can start another refresh, which must be
    // over before the clock moves.
    ASSERT_TRUE(zanvo::test::waitUntil([&] { return !c->refreshInFlight(); }, 60000));
    clock.advanceMs(250);
  }
  // At least two refreshes prove that the client kept trying; without this the spacing check could
  // pass with nothing to compare.
  ASSERT_GE(refreshAt.size(), 2u);
  EXPECT_LE(refreshAt.size(), 120u);
  for (size_t i = 1; i < refreshAt.size(); ++i)
    EXPECT_GE(refreshAt[i] - refreshAt[i - 1], 1000) << "refresh calls " << i - 1 << " and " << i << " came too close";
  ASSERT_TRUE(c->currentSession()) << "the failing service ended the session";

  // The service is back: the next planned try renews the session, and every read waiting on it
  // goes through or fails by itself.
  failing = false;
  const size_t before = refreshAt.size();
  ASSERT_TRUE(clock.nextDueMs());
  // Moves exactly to the planned retry. No new read is started, so the client's own timer has to
  // bring the session back.
  clock.advanceMs(*clock.nextDueMs() - clock.nowMs());
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return c->currentSession() && c->currentSession()->accessToken == "acc-2"; }, 60000));
  // One successful refresh serves everyone: the reads that waited must not send refreshes of their
  // own.
  EXPECT_EQ(refreshAt.size(), before + 1);
  // A read left waiting on a refresh that had failed would keep the two counts apart and time out
  // here.
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return *settled == *spawned; }, 60000));
  for (const auto& e : events) EXPECT_NE(e[0].value<AuthStateChange>().event, AuthEvent::signedOut);
}
