// Reports against the local backend with a 90-day sync window: sales 30, 89, 95 and 120 days
// old are on the server; the device holds the first two by sync, downloads the older ones into
// its archive, and then reports the server's sums, each sale once.
#include "data/reports/ReportArchive.h"
#include "data/reports/ReportQueries.h"
#include "data/shared/Clock.h"
#include "data/shared/Session.h"
#include "data/shared/Store.h"
#include "support/SyncDevice.h"
#include "support/TestUtil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zanvo;
using zanvo::test::LocalServerProcess;
using zanvo::test::waitUntil;

namespace {

// Starts a fresh server process with demo data and a 90-day sync window before the test body. The
// fatal assertion in SetUp keeps the body from running when the server doesn't come up, and its
// message carries the server's own log.
struct ReportsE2E : ::testing::Test {
  LocalServerProcess server;
  void SetUp() override {
    LocalServerProcess::Options o;
    o.demo = true;
    o.extraArgs = {"--sync-window-days", "90"};
    ASSERT_TRUE(server.start(o)) << server.log().toStdString();
  }
};

// Runs the task to its end and sets done even when it throws, so a failed download ends the
// caller's wait with an empty value instead of a timeout. value and done are references to the
// caller's variables and must stay alive until done is set.
QCoro::Task<void> capture(QCoro::Task<ArchiveResult> task, std::optional<ArchiveResult>& value, bool& done) {
  try {
    value = co_await std::move(task);
  } catch (...) {
  }
  done = true;
}

}  // namespace

TEST_F(ReportsE2E, OldSalesDownloadOnceAndAddUpToTheServersSums) {
  const auto owner = server.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword);
  ASSERT_TRUE(owner.ok());
  const QString shop = server.get("/rest/v1/users?select=shop_id&id=eq." + owner.userId, owner.accessToken)
                           .json().array().at(0).toObject()["shop_id"].toString();
  ASSERT_FALSE(shop.isEmpty());
  const QDate today = QDate::currentDate();
  const int ages[] = {30, 89, 95, 120};
  double expected = 0;
  for (int i = 0; i < 4; ++i) {
    const QString id = QString("e2e-%1").arg(ages[i]);
    // Noon local time puts the sale well inside its intended local day before the conversion to
    // UTC, so it can't slip over a day boundary of the report range.
    const QString at = isoTimestamp(QDateTime(today.addDays(-ages[i]), QTime(12, 0), Qt::LocalTime).toUTC());
    // The totals are 100, 200, 300 and 400, so a sale that is left out or counted twice changes
    // the expected sum of 1000.
    const double total = 100.0 * (i + 1);
    expected += total;
    ASSERT_EQ(server.upsert("sales", {{"id", id}, {"shop_id", shop}, {"receipt_number", 7000 + i}, {"total_amount", total},
                                      {"payment_method", "cash"}, {"is_return", 0}, {"sold_at", at}, {"created_at", at},
                                      {"updated_at", at}}, owner.accessToken).status / 100, 2);
    ASSERT_EQ(server.upsert("sale_items", {{"id", id + "-l"}, {"shop_id", shop}, {"sale_id", id},
                                           {"product_name_snapshot", "Tea"}, {"quantity", i + 1}, {"line_total", total},
                                           {"created_at", at}}, owner.accessToken).status / 100, 2);
  }

  test::SyncDevice device(server.baseUrl(), server.anonKey());
  ASSERT_TRUE(device.signIn(LocalServerProcess::kDemoOwnerEmail, LocalServerProcess::kDemoOwnerPassword));
  // The sync window holds back the two oldest.
  ASSERT_TRUE(waitUntil([&] { return device.store->getOptional("SELECT 1 AS x FROM sales WHERE id = 'e2e-89'").has_value(); }, 600000));
  EXPECT_EQ(device.store->get("SELECT count(*) AS n FROM sales WHERE id LIKE 'e2e-%'").integer("n"), 2);

  const QDateTime from = localMidnight(today.addDays(-120));
  EXPECT_EQ(archiveStateFor(shop, from, device.store.get()), ArchiveState::missing);
  std::vector<ArchiveProgress> progress;
  std::optional<ArchiveResult> result;
  bool done = false;
  // The coroutine isn't awaited here: its outcome arrives through result and done, which the wait
  // below polls.
  capture(fetchReportArchive(from, shop, [&](const ArchiveProgress& p) { progress.push_back(p); }, {},
                             device.backend.get(), device.store.get()),
          result, done);
  ASSERT_TRUE(waitUntil([&] { return done; }, 600000));
  // Empty here means the download threw, since capture swallows the exception.
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->cancelled);
  ASSERT_FALSE(progress.empty());
  // 89 days back is before the device's 88-day window: that sale is held live and archived.
  EXPECT_EQ(progress.back(), (ArchiveProgress{3, 3}));
  EXPECT_EQ(archiveStateFor(shop, from, device.store.get()), ArchiveState::ready);  // a second pick asks nothing

  // The custom range over all four, read on the device's store.
  test::await(device.store->disconnect());
  // The store is disconnected and its downloader removed before ownership passes to the global
  // store, which the report providers below read.
  device.store->setDownloader(nullptr);
  setLocalStore(std::move(device.store));
  device.store = LocalStore::open(device.dir.filePath("unused.db"), appSchema());  // what the device closes
  {
    // The inner scope destroys the container and its providers before the global store is cleared
    // at the end.
    state::ProviderContainer c;
    c.overrideWith(currentShopIdProvider, std::function<void(state::Ref&, state::StreamSink<std::optional<QString>>)>(
                                              [shop](state::Ref&, state::StreamSink<std::optional<QString>> sink) { sink.data(shop); }));
    c.read(customReportRangeProvider).set(DateRange{from, localMidnight(today)});
    const auto profit = reportProfitProvider(ReportPeriod::custom);
    ASSERT_TRUE(waitUntil([&] { return c.read(profit).hasValue(); }, 600000));
    const ReportProfit p = c.read(profit).value();
    EXPECT_EQ(p.revenue, expected);
    // The 89-day-old sale sits in both the live and the archive tables. Counted twice, it would
    // give 5 sales and a revenue of 1200.
    EXPECT_EQ(p.saleCount, 4);
    EXPECT_EQ(p.grossRevenue, expected);
    EXPECT_EQ(p.units, 1 + 2 + 3 + 4);
  }
  setLocalStore(nullptr);
}
