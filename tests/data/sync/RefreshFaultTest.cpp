// The till refreshes its token through a proxy that spoils the first refresh: its answer is
// lost after the server rotated the token, or cut after half its body, or a 500. The client
// presents the same refresh token again within about a second (the server keeps a used one
// good for ten), so the session lives on and the sale queued meanwhile reaches the server
// once. The client's clock runs ahead in jumps, so a token of an hour takes no longer than
// one of 30 s; the server's lifetime is the real one each time.
#include "support/FaultProxy.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::Fault;
using zanvo::test::FaultProxy;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

struct RefreshFaults : ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(RefreshFaults, ALostCutOrFailedRefreshAnswerKeepsTheSessionAndQueuedRowsArriveOnce) {
  const int lifetime = GetParam();
  LocalServerProcess server;
  LocalServerProcess::Options so;
  so.demo = true;
  so.extraArgs = {"--token-ttl", QString::number(lifetime)};
  ASSERT_TRUE(server.start(so)) << server.log().toStdString();

  for (const Fault fault : {Fault::dropAfter, Fault::cutBody, Fault::answer500}) {
    SCOPED_TRACE(zanvo::test::faultName(fault));
    FaultProxy proxy(quint16(server.port()), FaultProxy::Options{.spoilRate = 0.0});
    // While spoiling, every refresh request goes wrong, and nothing else does. Qt sends a
    // request again by itself when its connection closed before any answer came; on a network
    // down for that moment the second is lost as well, so it is spoiled too.
    bool spoiling = false;
    int refreshes = 0, uploads = 0;
    proxy.setRule([&](const FaultProxy::Request& r) -> std::optional<std::optional<Fault>> {
      if (r.method == "POST" && r.target.startsWith("/rest/v1/customers")) ++uploads;
      std::optional<Fault> decided;
      if (r.target.contains("grant_type=refresh_token")) {
        ++refreshes;
        if (spoiling) decided = fault;
      }
      return decided;
    });
    FakeSessionClock clock;
    auto d = std::make_unique<test::SyncDevice>(proxy.baseUrl(), server.anonKey(),
                                                [&](HttpBackendClient::Options& o) { o.clock = &clock; });
    ASSERT_TRUE(d->signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword));
    const QString shop = d->shopId(), me = d->userId();
    // The access token may come back byte for byte the same (its times are whole seconds): the
    // refresh token shows whether the session was renewed.
    const QString firstRefresh = d->backend->currentSession()->refreshToken;

    // A sale's customer waits in the queue while the till is offline from sync.
    zanvo::test::await(d->store->disconnect());
    const QString customerId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    d->store->execute("INSERT INTO customers(id, shop_id, name, phone, created_at, updated_at) VALUES (?, ?, 'Refresh Fault', "
                      "'03001234567', ?, ?)",
                      {customerId, shop, now, now});
    ASSERT_EQ(d->store->pendingUploadCount(), 1);

    QSignalSpy events(d->backend.get(), &BackendClient::authStateChanged);
    spoiling = true;
    // The client's own timer starts the refresh when the token is due for it.
    ASSERT_EQ(refreshes, 0);
    ASSERT_TRUE(clock.nextDueMs());
    clock.advanceMs(*clock.nextDueMs() - clock.nowMs());
    ASSERT_TRUE(d->backend->refreshInFlight()) << "the due timer started no refresh";
    ASSERT_TRUE(waitUntil([&] { return !d->backend->refreshInFlight(); }, 60000));
    ASSERT_GE(refreshes, 1) << "the refresh never reached the proxy";
    ASSERT_TRUE(d->backend->hasSession()) << "one spoiled answer ended the session";
    EXPECT_EQ(d->backend->currentSession()->refreshToken, firstRefresh);
    ASSERT_TRUE(clock.nextDueMs()) << "no retry planned";
    EXPECT_LE(*clock.nextDueMs() - clock.nowMs(), 1000) << "the first retry comes within a second";

    // The network is back: the retry presents the refresh token the server has already taken.
    spoiling = false;
    const int spoiled = refreshes;
    clock.advanceMs(*clock.nextDueMs() - clock.nowMs());
    ASSERT_TRUE(waitUntil([&] { return !d->backend->refreshInFlight(); }, 60000));
    EXPECT_EQ(refreshes, spoiled + 1);
    ASSERT_TRUE(d->backend->hasSession()) << "the server refused the refresh token presented again";
    EXPECT_EQ(d->userId(), me);
    EXPECT_NE(d->backend->currentSession()->refreshToken, firstRefresh);
    ASSERT_FALSE(events.isEmpty());
    for (const auto& e : events) EXPECT_NE(e[0].value<AuthStateChange>().event, AuthEvent::signedOut);

    zanvo::test::await(d->store->connect(d->connector));
    ASSERT_TRUE(waitUntil([&] { return d->store->pendingUploadCount() == 0; }, 600000));
    EXPECT_TRUE(d->connector->droppedWrites().empty());
    EXPECT_TRUE(d->backend->hasSession());
    EXPECT_EQ(uploads, 1) << "the queued row went up more than once";
    const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    const auto r = server.get("/rest/v1/customers?select=id&id=eq." + customerId, owner.accessToken);
    EXPECT_EQ(r.json().array().size(), 1) << r.body.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(TokenLifetimes, RefreshFaults, ::testing::Values(30, 75, 3600));
