// A till whose session ends while it holds unsent sales (its token revoked, its password reset
// by the owner): nothing is dropped, the queue waits and says why, and once the same user signs
// in again the queue reaches the server.
#include "data/sync/SupabaseConnector.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QUuid>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
QString stamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// The two endings differ in what the second sign-in needs: a revoked token leaves the password as
// it was, while a reset makes the salesperson sign in with a new one.
enum class Ending { revokedToken, passwordReset };

struct SignInAgain : test::DemoShopTest, ::testing::WithParamInterface<Ending> {};

}  // namespace

// The order matters: the sales are queued while sync is disconnected and the session is ended
// behind the till's back, so the till learns of it only from a refused request once it connects
// again.
TEST_P(SignInAgain, QueuedSalesWaitForTheSameUserAndThenReachTheServer) {
  auto d = salesperson();
  ASSERT_TRUE(d->backend->hasSession());
  d->store->setUploadRetryDelayMs(20, 200);
  const QString shop = d->shopId(), me = d->userId();
  // One live variant supplies the ids and the name that all three sale lines below refer to.
  const auto v = d->store->get("SELECT v.id, v.product_id, p.name FROM product_variants v JOIN products p ON p.id = v.product_id "
                               "WHERE v.deleted_at IS NULL LIMIT 1");

  // Offline, three sales of one line each.
  zanvo::test::await(d->store->disconnect());
  QStringList saleIds;
  for (int i = 0; i < 3; ++i) {
    const QString saleId = newId(), now = stamp();
    saleIds << saleId;
    // The sale and its line are written in one transaction, so the queue cannot hold a line whose
    // sale was never saved. One piece at 100 with no discount or tax makes subtotal, total and
    // amount paid all 100.
    d->store->writeTransaction([&](SqlExecutor& tx) {
      tx.execute("INSERT INTO sales(id, shop_id, salesperson_id, receipt_number, subtotal, discount_amount, tax_amount, "
                 "tax_rate_applied, total_amount, amount_paid, payment_method, is_return, sold_at, client_generated_id, "
                 "created_at, updated_at) VALUES (?, ?, ?, ?, 100, 0, 0, 0, 100, 100, 'cash', 0, ?, ?, ?, ?)",
                 {saleId, shop, me, 81000 + i, now, saleId, now, now});
      tx.execute("INSERT INTO sale_items(id, shop_id, sale_id, salesperson_id, product_variant_id, product_id, "
                 "product_name_snapshot, quantity, quantity_grams, unit_price, line_discount, tax_amount, line_total, created_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0, 100, 0, 0, 100, ?)",
                 {newId(), shop, saleId, me, v.text("id"), v.text("product_id"), v.text("name"), now});
    });
  }
  // Three sales with one line each make 3 x 2 = 6 queued entries.
  ASSERT_EQ(d->store->pendingUploadCount(), 6);

  QString password = LocalServerProcess::kDemoSalesPassword;
  if (GetParam() == Ending::revokedToken) {
    // The logout is sent directly to the server with the till's own token, so the client object is
    // not told and still holds its session.
    const auto r = server.request("POST", "/auth/v1/logout?scope=local", {}, d->token());
    ASSERT_EQ(r.status, 204) << r.body.toStdString();
  } else {
    const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
    // The later sign-in must use this value, since the demo password no longer works after the
    // reset.
    password = "new-sales-pass-1";
    const auto r = server.function("reset-staff-password", QJsonObject{{"user_id", me}, {"password", password}}, owner.accessToken);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
  }

  // Back online: the refused token ends the session, and the queue waits.
  const qint64 attemptsBefore = d->store->uploadAttempts();
  zanvo::test::await(d->store->connect(d->connector));
  ASSERT_TRUE(waitUntil([&] { return !d->backend->hasSession(); }, 60000));
  // Three more attempts show that the queue survives repeated refusals. A check right after the
  // session ended could pass before any upload had been tried without one.
  ASSERT_TRUE(waitUntil([&] { return d->store->uploadAttempts() >= attemptsBefore + 3; }, 60000));
  EXPECT_EQ(d->store->pendingUploadCount(), 6);
  EXPECT_TRUE(d->connector->droppedWrites().empty());
  ASSERT_TRUE(d->store->status().uploadError);
  EXPECT_EQ(d->store->status().uploadError->code(), "session_not_found");

  // The same user signs in again: the local data stays and the queue drains.
  ASSERT_TRUE(d->signIn(LocalServerProcess::kDemoSalesPhone, password));
  EXPECT_EQ(d->userId(), me);
  // The test does not call connect again: the connection opened above has to pick up the new
  // session by itself.
  ASSERT_TRUE(waitUntil([&] { return d->store->pendingUploadCount() == 0; }, 60000));
  EXPECT_TRUE(d->connector->droppedWrites().empty());
  const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  // The owner's token is used for the check, so the count does not depend on the till's session.
  const auto r = server.get("/rest/v1/sales?select=id&id=in.(" + saleIds.join(',') + ")", owner.accessToken);
  EXPECT_EQ(r.json().array().size(), 3) << r.body.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, SignInAgain, ::testing::Values(Ending::revokedToken, Ending::passwordReset),
                         [](const ::testing::TestParamInfo<Ending>& i) {
                           // Test names may hold only letters, digits and underscores, so each
                           // ending is given a plain name.
                           return std::string(i.param == Ending::revokedToken ? "RevokedToken" : "PasswordReset");
                         });
