// A till whose wall clock is a day behind the server's. The token's expiry time is on the
// server's clock, so judged by the till's it seemed a day away: the till never refreshed it,
// handed the dead token to the sync service again after each refusal, and the owner's new
// prices stayed away until a sale happened to be uploaded. The console also showed Qt's
// warning of a reply failed twice at each refusal.
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

QStringList* g_warnings = nullptr;
QtMessageHandler g_previous = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_warnings && type == QtWarningMsg) *g_warnings << text;
  if (g_previous) g_previous(type, context, text);
}

// Keeps the warnings of its lifetime.
struct WarningLog {
  QStringList lines;
  WarningLog() {
    g_warnings = &lines;
    g_previous = qInstallMessageHandler(keepWarnings);
  }
  ~WarningLog() {
    qInstallMessageHandler(g_previous);
    g_warnings = nullptr;
  }
  int count(const QString& part) const { return int(lines.filter(part).size()); }
};

}  // namespace

TEST(TillClockBehind, NewPricesArriveByTheStreamPastTheTokensExpiry) {
  const int lifetime = 8;
  LocalServerProcess server;
  LocalServerProcess::Options so;
  so.demo = true;
  so.extraArgs = {"--token-ttl", QString::number(lifetime)};
  ASSERT_TRUE(server.start(so)) << server.log().toStdString();

  WarningLog warnings;
  test::SyncDevice d(server.baseUrl(), server.anonKey(), [](HttpBackendClient::Options& o) {
    o.nowSeconds = [] { return QDateTime::currentSecsSinceEpoch() - 86400; };
  });
  ASSERT_TRUE(d.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword));
  const auto variant = d.store->getOptional("SELECT id, selling_price FROM product_variants WHERE deleted_at IS NULL LIMIT 1");
  ASSERT_TRUE(variant.has_value()) << "the demo shop has no product";
  const QString id = variant->text("id");

  // Past two lifetimes of the first token: the stream it opened has been closed by the server.
  QElapsedTimer since;
  since.start();
  while (since.elapsed() < 2 * lifetime * 1000 + 500) QTest::qWait(100);

  const double price = variant->real("selling_price") + 7;
  const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  const auto r = server.request("PATCH", "/rest/v1/product_variants?id=eq." + id,
                                QJsonDocument(QJsonObject{{"selling_price", price}}).toJson(QJsonDocument::Compact),
                                owner.accessToken, {{"Prefer", "return=minimal"}});
  ASSERT_LT(r.status, 300) << r.body.toStdString();

  auto localPrice = [&] { return d.store->get("SELECT selling_price FROM product_variants WHERE id = ?", {id}).real("selling_price"); };
  EXPECT_TRUE(waitUntil([&] { return localPrice() == price; }, 60000)) << "the new price never came down";
  EXPECT_TRUE(d.backend->hasSession());
  EXPECT_EQ(warnings.count("must only be called once"), 0) << warnings.lines.join('\n').toStdString();
}
