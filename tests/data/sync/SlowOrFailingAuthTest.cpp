// A till on a slow or failing link to the auth service, selling all the while.
// - Every answer of /auth/v1/token comes 6 or 12 s late (the server did its work at once): the
//   refresh must wait for its answer instead of presenting the rotated refresh token again after
//   the server's ten seconds of grace, which ended the session.
// - The auth service answers 503 for two minutes: uploads, the sync stream and the client's
//   timer share one refresh and one backoff, so it hears at most one refresh a second.
// Either way the session lives on and every queued row reaches the server once.
#include "support/FaultProxy.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::Fault;
using zanvo::test::FaultProxy;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

struct Till {
  LocalServerProcess& server;
  test::SyncDevice& device;
  QString shop;
  QString name;  // every row of this run carries it
  QStringList ids;

  void queueRow() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    device.store->execute("INSERT INTO customers(id, shop_id, name, phone, created_at, updated_at) VALUES (?, ?, ?, "
                          "'03001234567', ?, ?)",
                          {id, shop, name, now, now});
    ids << id;
  }

  // Every queued row is on the server, once.
  void expectRowsOnServerOnce() {
    const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    const auto r = server.get("/rest/v1/customers?select=id&name=eq." + name, owner.accessToken);
    QStringList got;
    for (const auto& row : r.json().array()) got << row.toObject().value("id").toString();
    EXPECT_EQ(got.size(), ids.size()) << r.body.toStdString();
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()), QSet<QString>(ids.begin(), ids.end()));
  }
};

void expectNeverSignedOut(const QSignalSpy& events) {
  for (const auto& e : events) EXPECT_NE(e[0].value<AuthStateChange>().event, AuthEvent::signedOut);
}

bool startDemo(LocalServerProcess& server, int tokenSeconds) {
  LocalServerProcess::Options so;
  so.demo = true;
  so.extraArgs = {"--token-ttl", QString::number(tokenSeconds)};
  return server.start(so);
}

struct SlowRefreshAnswer : ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(SlowRefreshAnswer, ALateAnswerKeepsTheSessionAndEveryRowArrivesOnce) {
  const int holdMs = GetParam();
  LocalServerProcess server;
  ASSERT_TRUE(startDemo(server, 30)) << server.log().toStdString();

  FaultProxy proxy(quint16(server.port()), FaultProxy::Options{.spoilRate = 0.0, .holdAnswerMs = holdMs});
  int refreshes = 0;
  proxy.setRule([&](const FaultProxy::Request& r) -> std::optional<std::optional<Fault>> {
    std::optional<Fault> decided;
    if (r.target.startsWith("/auth/v1/token")) decided = Fault::holdAnswer;
    if (r.target.contains("grant_type=refresh_token")) ++refreshes;
    return decided;
  });
  // The data requests' own limit, as in the program.
  test::SyncDevice d(proxy.baseUrl(), server.anonKey(), [](HttpBackendClient::Options& o) { o.requestTimeoutMs = 30000; });
  ASSERT_TRUE(d.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword));
  Till till{server, d, d.shopId(), "SlowAnswer" + QString::number(holdMs), {}};
  QSignalSpy events(d.backend.get(), &BackendClient::authStateChanged);
  const QString firstRefresh = d.backend->currentSession()->refreshToken;

  // A sale a second while the client's timer refreshes the 30 s token and its answer is late,
  // and a few seconds after the new token came.
  QElapsedTimer renewedFor;
  while (!renewedFor.isValid() || renewedFor.elapsed() < 5000) {
    till.queueRow();
    QTest::qWait(1000);
    ASSERT_TRUE(d.backend->hasSession()) << "signed out after " << refreshes << " refresh call(s)";
    if (!renewedFor.isValid() && d.backend->currentSession()->refreshToken != firstRefresh) renewedFor.start();
    ASSERT_LT(till.ids.size(), 120) << "the token was never renewed";
  }
  ASSERT_TRUE(waitUntil([&] { return d.store->pendingUploadCount() == 0; }, 600000));
  EXPECT_TRUE(d.backend->hasSession());
  EXPECT_TRUE(d.connector->droppedWrites().empty());
  expectNeverSignedOut(events);
  till.expectRowsOnServerOnce();
}

INSTANTIATE_TEST_SUITE_P(HeldAnswers, SlowRefreshAnswer, ::testing::Values(6000, 12000));

TEST(FailingAuthService, TwoMinutesOf503HearAtMostOneRefreshASecondAndTheSessionLivesOn) {
  LocalServerProcess server;
  ASSERT_TRUE(startDemo(server, 10)) << server.log().toStdString();

  FaultProxy proxy(quint16(server.port()), FaultProxy::Options{.spoilRate = 0.0});
  bool failing = false;
  FakeSessionClock clock;
  std::vector<qint64> refreshAt;  // on the client's session clock
  proxy.setRule([&](const FaultProxy::Request& r) -> std::optional<std::optional<Fault>> {
    std::optional<Fault> decided;
    if (failing && r.target.contains("grant_type=refresh_token")) {
      refreshAt.push_back(clock.nowMs());
      decided = Fault::answer503;
    }
    return decided;
  });
  test::SyncDevice d(proxy.baseUrl(), server.anonKey(), [&](HttpBackendClient::Options& o) { o.clock = &clock; });
  ASSERT_TRUE(d.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword));
  Till till{server, d, d.shopId(), "AuthDown", {}};
  QSignalSpy events(d.backend.get(), &BackendClient::authStateChanged);
  const QString firstRefresh = d.backend->currentSession()->refreshToken;

  // The client's clock runs about ten times faster than the server's, so its two minutes pass
  // in a few seconds; the uploads and the stream keep their own pace and ask all the more often.
  // It stands still while a refresh is out, so each is seen at the moment it was sent.
  auto step = [&] {
    QTest::qWait(20);
    if (!d.backend->refreshInFlight()) clock.advanceMs(200);
  };
  failing = true;
  const qint64 start = clock.nowMs();
  qint64 nextRow = start;
  while (clock.nowMs() - start < 120'000) {
    if (clock.nowMs() >= nextRow) {
      till.queueRow();
      nextRow += 1000;
    }
    step();
  }
  failing = false;
  ASSERT_GE(refreshAt.size(), 2u);
  EXPECT_LE(refreshAt.size(), 120u);
  for (size_t i = 1; i < refreshAt.size(); ++i)
    EXPECT_GE(refreshAt[i] - refreshAt[i - 1], 1000) << "refresh calls " << i - 1 << " and " << i << " came too close";
  ASSERT_TRUE(d.backend->hasSession()) << "the failing auth service ended the session";
  EXPECT_GT(d.store->pendingUploadCount(), 0) << "the rows should wait for a token";

  // The service is back: the next try renews the session and the queue drains.
  ASSERT_TRUE(waitUntil(
      [&] {
        step();
        return d.backend->currentSession() && d.backend->currentSession()->refreshToken != firstRefresh &&
               d.store->pendingUploadCount() == 0;
      },
      600000));
  EXPECT_TRUE(d.backend->hasSession());
  EXPECT_TRUE(d.connector->droppedWrites().empty());
  expectNeverSignedOut(events);
  till.expectRowsOnServerOnce();
}
