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

QByteArray sessionJson(const QString& access, const QString& refresh, qint64 expiresAt, const QString& userId = "u-1") {
  QJsonObject o{{"access_token", access}, {"token_type", "bearer"}, {"expires_in", 3600}, {"expires_at", expiresAt},
                {"refresh_token", refresh}, {"user", QJsonObject{{"id", userId}, {"email", "a@b.pk"}}}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject bodyOf(const HttpRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

struct HttpClientFixture : ::testing::Test {
  QTemporaryDir dir;
  FakeHttpServer server;
  qint64 now = 2'000'000'000;

  std::unique_ptr<HttpBackendClient> makeClient() {
    HttpBackendClient::Options o;
    o.url = server.url() + "/";
    o.anonKey = "anon-key";
    o.sessionFile = dir.filePath("support/auth_session.json");
    o.requestTimeoutMs = 5000;
    o.nowSeconds = [this] { return now; };
    return std::make_unique<HttpBackendClient>(o);
  }
  void signIn(HttpBackendClient& c, qint64 expiresAt) {
    server.handler = [=](const HttpRequest&) { return HttpReply{200, sessionJson("acc-1", "ref-1", expiresAt)}; };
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
  EXPECT_EQ(r.headers.value("authorization"), "Bearer anon-key");
  ASSERT_TRUE(c->currentSession());
  EXPECT_EQ(c->currentSession()->user.id, "u-1");
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0][0].value<AuthStateChange>().event, AuthEvent::signedIn);

  // Stored for the user alone.
  QFile f(dir.filePath("support/auth_session.json"));
  ASSERT_TRUE(f.exists());
  EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther), 0);

  zanvo::test::await(c->signInWithPassword(" +923001234567 ", "pw"));
  EXPECT_EQ(bodyOf(server.requests.back()), (QJsonObject{{"phone", "+923001234567"}, {"password", "pw"}}));
}

TEST_F(HttpClientFixture, SessionIsRestoredAtStartAndForgottenAtSignOut) {
  {
    auto c = makeClient();
    signIn(*c, now + 3600);
  }
  auto c = makeClient();
  ASSERT_TRUE(c->currentSession());
  EXPECT_EQ(c->currentSession()->accessToken, "acc-1");
  QSignalSpy events(c.get(), &BackendClient::authStateChanged);
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return events.size() == 1; }));
  EXPECT_EQ(events[0][0].value<AuthStateChange>().event, AuthEvent::initialSession);

  server.handler = [](const HttpRequest&) { return HttpReply{204, ""}; };
  zanvo::test::await(c->signOut());
  EXPECT_EQ(server.requests.back().path(), "/auth/v1/logout");
  EXPECT_EQ(server.requests.back().query("scope"), "local");
  EXPECT_EQ(server.requests.back().headers.value("authorization"), "Bearer acc-1");
  EXPECT_FALSE(c->currentSession());
  EXPECT_FALSE(QFile::exists(dir.filePath("support/auth_session.json")));
  EXPECT_EQ(events.back()[0].value<AuthStateChange>().event, AuthEvent::signedOut);
}

TEST_F(HttpClientFixture, SignOutOfflineStillForgetsTheSessionOnThisDevice) {
  auto c = makeClient();
  signIn(*c, now + 3600);
  server.close();
  zanvo::test::await(c->signOut());
  EXPECT_FALSE(c->currentSession());
}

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
  q.eq("name", "a&b=c, d").where("price", "gte", "10").in("id", {"x", "y,z"}).orderBy("sold_at.desc.nullslast").limitTo(5).offsetBy(10);
  q.orGroup = "(name.ilike.*ali*,phone.eq.0300)";
  auto rows = zanvo::test::await(c->select("customers", q));
  ASSERT_EQ(rows.size(), 1);
  const auto& r = server.requests.back();
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path(), "/rest/v1/customers");
  EXPECT_EQ(r.headers.value("authorization"), "Bearer acc-1");
  EXPECT_FALSE(r.rawQuery().contains("a&b")) << r.rawQuery().toStdString();
  EXPECT_EQ(r.query("name"), "eq.a&b=c, d");
  EXPECT_EQ(r.query("price"), "gte.10");
  EXPECT_EQ(r.query("id"), R"(in.("x","y,z"))");
  EXPECT_EQ(r.query("select"), "*,sale_items(*)");
  EXPECT_EQ(r.query("or"), "(name.ilike.*ali*,phone.eq.0300)");
  EXPECT_EQ(r.query("order"), "sold_at.desc.nullslast");
  EXPECT_EQ(r.query("limit"), "5");
  EXPECT_EQ(r.query("offset"), "10");
}

TEST_F(HttpClientFixture, WritesGoByIdWithTheRightVerbsAndHeaders) {
  auto c = makeClient();
  server.handler = [](const HttpRequest&) { return HttpReply{201, ""}; };
  zanvo::test::await(c->upsert("customers", QJsonObject{{"id", "c1"}, {"name", "Ali"}}));
  zanvo::test::await(c->update("customers", "c1&x=1", QJsonObject{{"name", "B"}}));
  zanvo::test::await(c->remove("customers", "c1"));
  ASSERT_EQ(server.requests.size(), 3u);
  EXPECT_EQ(server.requests[0].method, "POST");
  EXPECT_EQ(server.requests[0].headers.value("prefer"), "resolution=merge-duplicates,return=minimal");
  EXPECT_EQ(bodyOf(server.requests[0]).value("name").toString(), "Ali");
  EXPECT_EQ(server.requests[1].method, "PATCH");
  EXPECT_EQ(server.requests[1].query("id"), "eq.c1&x=1");
  EXPECT_EQ(server.requests[2].method, "DELETE");
  EXPECT_EQ(server.requests[2].query("id"), "eq.c1");
}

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

TEST_F(HttpClientFixture, RpcReturnsScalarsObjectsAndArrays) {
  auto c = makeClient();
  for (const QByteArray& body : QList<QByteArray>{"true", "42", "\"text\"", R"({"a":1})", "[1,2]", "null"}) {
    server.handler = [&](const HttpRequest&) { return HttpReply{200, body}; };
    const QJsonValue v = zanvo::test::await(c->rpc("check_phone_available", QJsonObject{{"p_phone", "0300"}}));
    EXPECT_EQ(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact), "[" + body + "]");
  }
}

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

TEST_F(HttpClientFixture, ExpiredTokenIsRefreshedBeforeADataRequest) {
  auto c = makeClient();
  // Signed in with an hour to go, then the clock moves to five seconds before expiry: the
  // client's own refresh timer (real time) stays far off, so only the request refreshes.
  signIn(*c, now + 3600);
  now += 3595;
  server.handler = [&](const HttpRequest& r) {
    if (r.path() == "/auth/v1/token") return HttpReply{200, sessionJson("acc-new", "ref-2", now + 3600)};
    return HttpReply{200, "[]"};
  };
  zanvo::test::await(c->select("products", Query()));
  EXPECT_EQ(server.requests.back().headers.value("authorization"), "Bearer acc-new");
}

TEST_F(HttpClientFixture, SessionIsRefreshedByItselfBeforeExpiry) {
  auto c = makeClient();
  server.handler = [&](const HttpRequest& r) {
    if (r.query("grant_type") == "refresh_token") return HttpReply{200, sessionJson("acc-auto", "ref-2", now + 3600)};
    return HttpReply{200, sessionJson("acc-1", "ref-1", now + 60)};  // already inside the refresh margin
  };
  zanvo::test::await(c->signInWithPassword("a@b.pk", "pw"));
  ASSERT_TRUE(zanvo::test::waitUntil([&] { return c->currentSession() && c->currentSession()->accessToken == "acc-auto"; }));
}

TEST_F(HttpClientFixture, PasswordUpdateSendsThePasswordAndPublishesUserUpdated) {
  auto c = makeClient();
  signIn(*c, now + 3600);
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
