// The demo shop's history (--demo-history): months of sales with refunds, weighed goods, a deal,
// lines without a cost and expenses, written once per data folder.
#include "support/LocalServerProcess.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using zanvo::test::LocalServerProcess;

namespace {

// Converting to UTC first makes the ISO text end in Z rather than an offset, and percent-encoding
// turns its colons into %3A so it can sit in a query string.
QString ts(const QDateTime& t) { return QString::fromUtf8(QUrl::toPercentEncoding(t.toUTC().toString(Qt::ISODateWithMs))); }

// A status other than 200 fails the test but does not stop it. The caller then gets whatever array
// the body parses to, which is empty if the body is not a JSON array.
QJsonArray rows(LocalServerProcess& server, const QString& path, const QString& token) {
  const auto r = server.get(path, token);
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  return r.json().array();
}

}  // namespace

TEST(DemoHistory, MonthsOfTradingWrittenOnce) {
  // Declared before the server so that it is destroyed after it, and the folder outlives the
  // process object using it.
  QTemporaryDir data;
  LocalServerProcess server;
  LocalServerProcess::Options o;
  o.demo = true;
  o.dataDir = data.path();
  o.extraArgs = {"--demo-history"};
  ASSERT_TRUE(server.start(o)) << server.log().toStdString();
  const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  ASSERT_TRUE(owner.ok());
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QString t = owner.accessToken;

  // Together with the next check this brackets the oldest sale: more than 140 days before now, but
  // not more than 151.
  EXPECT_FALSE(rows(server, "/rest/v1/sales?select=id&limit=1&sold_at=lt." + ts(now.addDays(-140)), t).isEmpty());
  EXPECT_TRUE(rows(server, "/rest/v1/sales?select=id&limit=1&sold_at=lt." + ts(now.addDays(-151)), t).isEmpty());
  const QJsonArray refunds = rows(server, "/rest/v1/sales?select=id,original_sale_id,total_amount&is_return=eq.1", t);
  // The minimum also keeps the loop below from passing with nothing to check.
  EXPECT_GE(refunds.size(), 5);
  for (const auto& v : refunds) {
    const QString original = v.toObject()["original_sale_id"].toString();
    // Filtering on is_return=eq.0 means a refund has to point at a real sale, not at another
    // refund.
    EXPECT_EQ(rows(server, "/rest/v1/sales?select=id&is_return=eq.0&id=eq." + original, t).size(), 1);
  }
  EXPECT_FALSE(rows(server, "/rest/v1/sale_items?select=id&limit=1&quantity_grams=gt.0", t).isEmpty());
  EXPECT_FALSE(rows(server, "/rest/v1/sale_items?select=id&limit=1&cost_price_snapshot=eq.0", t).isEmpty());
  EXPECT_FALSE(rows(server, "/rest/v1/sale_deals?select=id&limit=1", t).isEmpty());
  const int expenses = int(rows(server, "/rest/v1/expenses?select=id", t).size());
  EXPECT_GE(expenses, 20);

  // A restart on the same folder adds nothing.
  const int refundCount = int(refunds.size());
  // The same options are reused, so the second start gets --demo-history again on a folder that
  // already holds the history.
  server.stop();
  ASSERT_TRUE(server.start(o)) << server.log().toStdString();
  const auto again = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  EXPECT_EQ(rows(server, "/rest/v1/sales?select=id&is_return=eq.1", again.accessToken).size(), refundCount);
  EXPECT_EQ(rows(server, "/rest/v1/expenses?select=id", again.accessToken).size(), expenses);
}
