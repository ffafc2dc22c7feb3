// The answer to a token refresh is lost after the server rotated the token (the proxy forwards
// the request and drops the reply). The next refresh presents the same token again: within the
// server's reuse interval it gets the session back, so the till stays signed in and its queued
// sale reaches the server, with nothing dropped.
#include "data/sync/SupabaseConnector.h"
#include "support/FaultProxy.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QUuid>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::Fault;
using zanvo::test::FaultProxy;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {
struct LostRefreshAnswer : test::DemoShopTest {};
}  // namespace

TEST_F(LostRefreshAnswer, TheNextRefreshKeepsTheSessionAndTheQueueDrains) {
  FaultProxy proxy(quint16(server.port()), FaultProxy::Options{.spoilRate = 0.0});
  int refreshes = 0;
  proxy.setRule([&](const FaultProxy::Request& r) -> std::optional<std::optional<Fault>> {
    if (!r.target.contains("grant_type=refresh_token")) return std::nullopt;
    // The first refresh is done by the server but its answer never arrives.
    return std::optional<Fault>(++refreshes == 1 ? std::optional<Fault>(Fault::dropAfter) : std::nullopt);
  });
  auto d = std::make_unique<test::SyncDevice>(proxy.baseUrl(), server.anonKey());
  d->store->setUploadRetryDelayMs(20, 200);
  ASSERT_TRUE(d->signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword));
  const QString shop = d->shopId(), me = d->userId();

  zanvo::test::await(d->store->disconnect());
  const QString customerId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  d->store->execute("INSERT INTO customers(id, shop_id, name, phone, created_at, updated_at) VALUES (?, ?, 'Lost Answer', "
                    "'03001234567', ?, ?)",
                    {customerId, shop, now, now});
  ASSERT_EQ(d->store->pendingUploadCount(), 1);

  // The client tries again after the lost answer, with the token the server already rotated:
  // within the reuse interval that still gives the session.
  std::optional<AuthSession> refreshed;
  for (int tries = 0; tries < 2 && !refreshed; ++tries) {
    try {
      refreshed = zanvo::test::await(d->backend->refreshSession());
    } catch (const std::exception&) {
    }
  }
  EXPECT_TRUE(refreshed.has_value());
  EXPECT_GE(refreshes, 2) << "the first answer should have been lost and the token presented again";
  ASSERT_TRUE(d->backend->hasSession());
  EXPECT_EQ(d->userId(), me);

  zanvo::test::await(d->store->connect(d->connector));
  ASSERT_TRUE(waitUntil([&] { return d->store->pendingUploadCount() == 0; }, 60000));
  EXPECT_TRUE(d->connector->droppedWrites().empty());
  EXPECT_TRUE(d->backend->hasSession());
  const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  const auto r = server.get("/rest/v1/customers?select=id&id=eq." + customerId, owner.accessToken);
  EXPECT_EQ(r.json().array().size(), 1) << r.body.toStdString();
}
