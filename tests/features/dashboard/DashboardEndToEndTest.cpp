// The dashboard against the local backend with its demo history: the owner's device runs the real root view at
// "/home"; the salesperson's device records sales that reach the owner by sync. The Sales card
// shows the server's sum for today and for yesterday, rises by a new sale's total without a
// touch, and a recent-sale row opens its detail with back returning home.
#include "data/dashboard/DashboardPeriod.h"
#include "core/format/Format.h"
#include "data/shared/Clock.h"
#include "features/dashboard/DashboardPanels.h"
#include "features/dashboard/DashboardScreen.h"
#include "features/dashboard/PeriodFilter.h"
#include "i18n/LocaleSettings.h"
#include "support/AppDevice.h"
#include "support/TestUtil.h"
#include "support/gui/AppFixture.h"
#include "support/gui/LayoutCheck.h"
#include "ui/router/Router.h"
#include "ui/widgets/Tappable.h"
#include "support/gui/ScreenshotDir.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

using AppDevice = test::AppDevice<>;

// The demo shop with 150 days of mixed sales, refunds and expenses.
struct DashboardE2E : test::DemoShopTest {
  void SetUp() override {
    LocalServerProcess::Options o;
    o.demo = true;
    o.dataDir = data.path();
    o.extraArgs = {"--demo-history"};
    ASSERT_TRUE(server.start(o)) << server.log().toStdString();
  }
};

// A sale of `total` rupees (one line) written on `device` as the counter writes it.
void recordSale(test::SyncDevice& device, const QString& shop, const QString& id, double total, const QDateTime& at,
                int receipt) {
  device.store->writeTransaction([&](SqlExecutor& tx) {
    const QString when = isoTimestamp(at.toUTC());
    tx.execute("INSERT INTO sales (id, shop_id, salesperson_id, receipt_number, subtotal, total_amount, amount_paid, "
               "payment_method, is_return, sold_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'cash', 0, ?, ?, ?)",
               {id, shop, device.userId(), receipt, total, total, total, when, when, when});
    tx.execute("INSERT INTO sale_items (id, shop_id, sale_id, salesperson_id, product_name_snapshot, quantity, unit_price, "
               "line_total, created_at) VALUES (?, ?, ?, ?, 'Tea', 1, ?, ?, ?)",
               {id + "-l", shop, id, device.userId(), total, total, when});
  });
}

// The server's signed sum of the shop's sales on a local day, each refund on its sale's day.
double serverSum(LocalServerProcess& server, const QString& token, const QDate& day) {
  const auto r = server.get("/rest/v1/sales?select=id,total_amount,is_return,original_sale_id,sold_at", token);
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  QHash<QString, QDate> dayOf;
  const QJsonArray rows = r.json().array();
  for (const auto& v : rows) {
    const QJsonObject o = v.toObject();
    dayOf[o["id"].toString()] = QDateTime::fromString(o["sold_at"].toString(), Qt::ISODateWithMs).toLocalTime().date();
  }
  double sum = 0;
  for (const auto& v : rows) {
    const QJsonObject o = v.toObject();
    const QString original = o["original_sale_id"].toString();
    const QDate d = dayOf.value(original.isEmpty() ? o["id"].toString() : original, dayOf[o["id"].toString()]);
    const bool refund = o["is_return"].toBool() || o["is_return"].toInt() == 1;
    if (d == day) sum += (refund ? -1 : 1) * o["total_amount"].toDouble();
  }
  return sum;
}

}  // namespace

TEST_F(DashboardE2E, OwnerSeesTheServersSumsAndASaleFromAnotherTillArrives) {
  LocaleSettings::instance().setLocale(AppLocale::en);
  auto a = owner<AppDevice>();
  auto b = salesperson<test::SyncDevice>();
  const QString shop = a->shopId();
  const QDateTime midnight(QDate::currentDate(), QTime(0, 0), Qt::LocalTime);
  recordSale(*b, shop, "e2e-yesterday", 1300, midnight.addSecs(-3 * 3600), 9001);
  recordSale(*b, shop, "e2e-today", 420, midnight.addSecs(60), 9002);
  ASSERT_TRUE(waitUntil([&] { return b->store->pendingUploadCount() == 0; }, 600000));
  ASSERT_TRUE(waitUntil([&] { return a->store->getOptional("SELECT id FROM sales WHERE id = 'e2e-today'").has_value(); }, 600000));
  a->install();

  auto prefs = std::make_shared<InMemoryPreferences>();
  setPreferences(prefs);
  state::ProviderContainer c;
  overrideLanguage(c, AppLanguage::english);
  test::overrideUnlockedAppLock(c, prefs, a->userId());
  ui::SyncFeed feed;
  feed.setStatus(test::syncedStatus());
  auto app = test::showPosApp(c, feed, QSize(1280, 800));
  app->router().go("/home");
  ASSERT_TRUE(waitUntil([&] { return app->findChild<features::dashboard::DashboardScreen*>() != nullptr; }, 600000));
  auto* screen = app->findChild<features::dashboard::DashboardScreen*>();
  ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }, 600000));
  auto salesCard = [&] { return app->findChild<features::dashboard::MetricCard*>("metricSales"); };

  const double today = serverSum(server, a->token(), QDate::currentDate());
  EXPECT_TRUE(waitUntil([&] { return salesCard()->value() == formatPkr(today); }, 600000)) << salesCard()->value().toStdString();
  screen->periodFilter()->chips()[1]->click();  // Yesterday
  const double yesterday = serverSum(server, a->token(), QDate::currentDate().addDays(-1));
  EXPECT_TRUE(waitUntil([&] { return salesCard()->value() == formatPkr(yesterday); }, 600000)) << salesCard()->value().toStdString();
  screen->periodFilter()->chips()[0]->click();  // Today

  // A sale on the other till reaches the owner by sync; nobody touches the screen.
  recordSale(*b, shop, "e2e-new", 275, QDateTime::currentDateTime(), 9003);
  EXPECT_TRUE(waitUntil([&] { return salesCard()->value() == formatPkr(today + 275); }, 600000)) << salesCard()->value().toStdString();

  // Its row opens the detail, and back returns home.
  ui::Tappable* row = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (auto* r : app->findChildren<ui::Tappable*>("recentSaleRow"))
      if (r->property("saleId").toString() == "e2e-new") row = r;
    return row != nullptr;
  }, 5000));
  QTest::mouseClick(row, Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return app->router().location() == "/sale/e2e-new/detail?from=/home"; }, 600000));
  app->router().pop();
  EXPECT_TRUE(waitUntil([&] { return app->router().location() == "/home"; }, 600000));

  // Pictures of home with the demo shop's history, to be looked at, put through the layout check.
  const QString dir = zanvo::test::screenshotDir();
  for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
    app->resize(size);
    QTest::qWait(300);  // the page's fade-in and the figures
    const QString name = QStringLiteral("dashboard-demo-history-%1x%2.png").arg(size.width()).arg(size.height());
    EXPECT_TRUE(app->grab().save(dir + "/" + name)) << name.toStdString();
    const QStringList problems = zanvo::testing::layoutProblems(app.get());
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n" << problems.join("\n").toStdString();
  }
  app.reset();
  setPreferences(nullptr);
}
