/*
 * Runs a real backend client against two local fake servers and checks what it does when the first
 * answers with a redirect. A test signs in through the first server, swaps that server's handler
 * for one that redirects, then makes calls and reads the requests both servers recorded. Across
 * origins the calls must throw and the second server must record nothing; within the origin the
 * call must succeed with its token still attached.
 */
#include "support/FakeHttpServer.h"
#include "platform/backend/HttpBackendClient.h"
#include "platform/errors/Errors.h"
#include "support/Await.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::FakeHttpServer;
using zanvo::test::HttpReply;
using zanvo::test::HttpRequest;

namespace {

QByteArray sessionJson(qint64 expiresAt) {
  return QJsonDocument(QJsonObject{{"access_token", "acc-1"}, {"token_type", "bearer"}, {"expires_in", 3600},
                                   {"expires_at", expiresAt}, {"refresh_token", "ref-1"},
                                   {"user", QJsonObject{{"id", "u-1"}, {"email", "a@b.pk"}}}})
      .toJson(QJsonDocument::Compact);
}

// The backend (`home`) and a second host on another port, a different origin, that a redirect
// points at; it must never see anything of a request.
struct RedirectFixture : ::testing::Test {
  QTemporaryDir dir;
  FakeHttpServer home, elsewhere;
  qint64 now = 2'000'000'000;

  std::unique_ptr<HttpBackendClient> makeClient() {
    HttpBackendClient::Options o;
    o.url = home.url() + "/";
    o.anonKey = "anon-key";
    o.sessionFile = dir.filePath("auth_session.json");
    o.requestTimeoutMs = 60000;
    // The client's clock is the fixture's fixed `now`, and signIn issues a session ending at now +
    // 3600, so the token is an hour from expiry whatever the machine's date.
    o.nowSeconds = [this] { return now; };
    return std::make_unique<HttpBackendClient>(o);
  }
  void signIn(HttpBackendClient& c) {
    home.handler = [this](const HttpRequest&) { return HttpReply{200, sessionJson(now + 3600)}; };
    zanvo::test::await(c.signInWithPassword("a@b.pk", "pw"));
  }
  // Answers every request with `status` pointing at the same path on `target`.
  void redirectTo(FakeHttpServer& target, int status) {
    home.handler = [&target, status](const HttpRequest& r) {
      // Ends the chain when `target` is `home` itself: without this the followed request would be
      // redirected again, to /moved/moved/..., and never get its row.
      if (r.path().startsWith("/moved")) return HttpReply{200, R"([{"id":"1"}])"};
      return HttpReply{status, "", false, {{"Location", (target.url() + "/moved" + QString::fromUtf8(r.target)).toUtf8()}}};
    };
    // A working answer, so a client that did follow the redirect would fail the test by
    // succeeding, not by some unrelated error.
    elsewhere.handler = [](const HttpRequest&) { return HttpReply{200, "[]"}; };
  }
};

}  // namespace

TEST_F(RedirectFixture, RedirectToAnotherOriginIsRefusedAndTheOtherHostSeesNothing) {
  // 307 and 308 keep the method and body, so following one would resend the password; the others
  // may turn a POST into a GET.
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    QFile::remove(dir.filePath("auth_session.json"));  // each round starts signed out
    auto c = makeClient();
    home.requests.clear();
    redirectTo(elsewhere, status);

    // The password body.
    try {
      zanvo::test::await(c->signInWithPassword("a@b.pk", "secret-pw"));
      ADD_FAILURE() << "a redirected sign-in succeeded";
    } catch (const AuthConnectionError& e) {
      EXPECT_TRUE(e.message().contains("not followed")) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(elsewhere.url())) << e.message().toStdString();
      EXPECT_FALSE(e.message().contains("/auth/v1/token")) << "the path is not named";
    }
    EXPECT_FALSE(c->currentSession());

    // The key and the access token.
    signIn(*c);
    // Needed again because signIn replaced the redirecting handler with one that hands out a
    // session.
    redirectTo(elsewhere, status);
    try {
      zanvo::test::await(c->select("customers", Query()));
      ADD_FAILURE() << "a redirected read succeeded";
    } catch (const HttpRequestError& e) {
      EXPECT_TRUE(e.message().contains("not followed")) << e.message().toStdString();
    }
    EXPECT_THROW(zanvo::test::await(c->upsert("customers", QJsonObject{{"id", "c1"}})), HttpRequestError);

    EXPECT_TRUE(elsewhere.requests.empty()) << elsewhere.requests.size() << " requests reached the other host";
    // Shows the calls did reach `home`, so the empty list above does not come from nothing being
    // sent.
    EXPECT_GE(home.requests.size(), 3u);
  }
}

TEST_F(RedirectFixture, RedirectWithinTheOriginIsFollowed) {
  auto c = makeClient();
  signIn(*c);
  redirectTo(home, 307);
  const auto rows = zanvo::test::await(c->select("customers", Query()));
  ASSERT_EQ(rows.size(), 1);
  // Sign-in, the redirected read and the followed read; index 2 is the followed one.
  ASSERT_EQ(home.requests.size(), 3u);
  EXPECT_EQ(home.requests[2].path(), "/moved/rest/v1/customers");
  EXPECT_EQ(home.requests[2].headers.value("authorization"), "Bearer acc-1");
  EXPECT_TRUE(elsewhere.requests.empty());
}
