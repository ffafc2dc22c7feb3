// The dashboard's figures on a real store (Asia/Karachi, UTC+5): local-day dating of sales and
// refunds, units with weighed goods, the low-stock rule and the shop guard.
#include "data/dashboard/DashboardQueries.h"
#include "support/RepoFixture.h"

using namespace zanvo;

namespace {

class DashboardQueries : public test::RepoFixture {
protected:
  // A local wall-clock time in Karachi as the stored UTC text.
  static QString at(const QString& local) {
    return isoTimestamp(QDateTime::fromString(local, Qt::ISODate).toUTC());  // the tests run in Karachi time
  }
  static QString at(const QDateTime& local) { return isoTimestamp(local.toUTC()); }
  void sale(const QString& id, const QVariant& isReturn, double total, const QString& soldAt,
            const QVariant& original = {}, const QString& table = "sales") {
    insert(table, {{"id", id}, {"shop_id", "shop1"}, {"is_return", isReturn}, {"total_amount", total},
                   {"sold_at", soldAt}, {"original_sale_id", original}});
  }
  void line(const QString& saleId, const QVariantMap& values) {
    QVariantMap row = values;
    row["id"] = QString("l%1").arg(++lines_);
    row["shop_id"] = "shop1";
    row["sale_id"] = saleId;
    insert("sale_items", row);
  }
  // The member's value once the read worker has answered.
  TodayMetrics metrics(state::ProviderContainer& c, const QString& from, const QString& to) {
    const auto member = metricsForRangeProvider(DayRange{from, to});
    EXPECT_TRUE(test::waitUntil([&] { return !c.read(member).isLoading(); }));
    const auto& v = c.read(member);
    EXPECT_TRUE(v.hasValue()) << v.errorText().toStdString();
    return v.valueOr({});
  }
  int lines_ = 0;
};

TEST_F(DashboardQueries, RangeDatesSalesByLocalDayAndRefundsByTheirSale) {
  insert("product_variants", {{"id", "v1"}, {"shop_id", "shop1"}, {"cost_price", 150}});
  // 10 March: a sale of 1,500 g (no cost: a weighed line never takes a size's cost) and 2
  // pieces (the size's cost 150), and a sale whose is_return is NULL.
  sale("s1", 0, 1000, at("2025-03-10T10:00:00"));
  line("s1", {{"product_id", "w"}, {"quantity_grams", 1500}, {"line_total", 600}, {"cost_price_snapshot", 0}});
  line("s1", {{"product_variant_id", "v1"}, {"quantity", 2}, {"line_total", 400}, {"cost_price_snapshot", 0}});
  sale("s2", QVariant(), 200, at("2025-03-10T23:30:00"));
  // 00:30 on 11 March locally is still 10 March in UTC.
  sale("s3", 0, 5000, at("2025-03-11T00:30:00"));
  // A refund made on 12 March of a sale that is only in the archive (1 Dec 2024).
  sale("old", 0, 900, at("2024-12-01T12:00:00"), {}, "archived_sales");
  sale("r2", 1, 70, at("2025-03-12T09:00:00"), "old");
  // A refund whose sale is held nowhere counts on its own day; a sale held both live and in the
  // archive counts its refund once.
  sale("r3", 1, 40, at("2025-03-13T09:00:00"), "gone");
  sale("both", 0, 800, at("2025-03-14T23:50:00"));
  sale("both", 0, 800, at("2025-03-14T23:50:00"), {}, "archived_sales");
  sale("r4", 1, 100, at("2025-03-16T01:00:00"), "both");

  auto& c = container();
  const TodayMetrics tenth = metrics(c, "2025-03-10", "2025-03-10");
  EXPECT_DOUBLE_EQ(tenth.revenue, 1200);
  EXPECT_EQ(tenth.count, 2);  // the NULL is_return counts as a sale
  EXPECT_EQ(tenth.units, 4);  // 2 pieces + 1.5 kg rounded up
  EXPECT_DOUBLE_EQ(tenth.cost, 300);
  EXPECT_DOUBLE_EQ(tenth.uncosted, 600);

  // A refund of 500 g made two days later lowers the 10th, live.
  localStore().writeTransaction([&](SqlExecutor&) {
    sale("r1", 1, 300, at("2025-03-12T11:00:00"), "s1");
    line("r1", {{"product_id", "w"}, {"quantity_grams", 500}, {"line_total", 200}});
  });
  EXPECT_TRUE(test::waitUntil([&] { return metrics(c, "2025-03-10", "2025-03-10").units == 3; }));
  const TodayMetrics after = metrics(c, "2025-03-10", "2025-03-10");
  EXPECT_DOUBLE_EQ(after.revenue, 900);
  EXPECT_EQ(after.count, 2);
  EXPECT_EQ(after.units, 3);
  EXPECT_DOUBLE_EQ(after.uncosted, 400);

  struct Case {
    const char* from;
    const char* to;
    double revenue;
    qint64 count;
  };
  for (const Case& k : std::vector<Case>{
           {"2025-03-11", "2025-03-11", 5000, 1},  // s3 by its local day
           {"2025-03-12", "2025-03-12", 0, 0},     // both refunds belong to their sales' days
           {"2024-12-01", "2024-12-01", -70, 0},   // the archived sale itself is never counted
           {"2025-03-09", "2025-03-11", 5900, 3},
           {"2025-03-11", "2025-03-10", 0, 0},     // from after to
           {"garbage", "2025-03-11", 0, 0},
           {"2025-03-13", "2025-03-13", -40, 0},
           {"2025-03-14", "2025-03-14", 700, 1},
           {"2025-03-15", "2025-03-16", 0, 0},
       }) {
    SCOPED_TRACE(std::string(k.from) + ".." + k.to);
    const TodayMetrics m = metrics(c, k.from, k.to);
    EXPECT_DOUBLE_EQ(m.revenue, k.revenue);
    EXPECT_EQ(m.count, k.count);
  }
}

TEST_F(DashboardQueries, UnitsRoundHalfKilogramsAwayFromZero) {
  struct Case {
    qint64 pieces, grams, units;
  };
  for (const Case& k : std::vector<Case>{{2, 1499, 3}, {2, 1500, 4}, {0, 500, 1}, {0, -500, -1}, {1, -1499, 0}, {0, -1500, -2}}) {
    SCOPED_TRACE(k.grams);
    EXPECT_EQ(unitsWithKilograms(k.pieces, k.grams), k.units);
  }
}

// Today's figures and the recent list follow the real clock, as SQLite's 'now' does.
TEST_F(DashboardQueries, RefundTodayOfYesterdaysSaleLowersYesterdayAndIsListedByItsOwnTime) {
  const QDate today = QDate::currentDate();
  const QDateTime midnight(today, QTime(0, 0), Qt::LocalTime);
  sale("y", 0, 1000, at(midnight.addSecs(-3600)));
  sale("t", 0, 250, at(midnight.addSecs(60)));
  sale("r", 1, 400, at(midnight.addSecs(120)), "y");
  insert("sales", {{"id", "odd"}, {"shop_id", "shop1"}, {"sold_at", at(midnight.addDays(-3))}, {"refunded_at", at(midnight)},
                   {"payment_method", "udhari"}, {"receipt_number", 9}});
  for (int i = 0; i < 3; ++i) sale(QString("older%1").arg(i), 0, 1, at(midnight.addDays(-10 - i)));
  insert("sales", {{"id", "other"}, {"shop_id", "shop2"}, {"total_amount", 99}, {"sold_at", at(midnight.addSecs(90))}});

  auto& c = container();
  EXPECT_TRUE(test::waitUntil([&] { return !c.read(todayMetricsProvider).isLoading(); }));
  const auto& todayValue = c.read(todayMetricsProvider);
  ASSERT_TRUE(todayValue.hasValue()) << todayValue.errorText().toStdString();
  EXPECT_DOUBLE_EQ(todayValue.value().revenue, 250);
  EXPECT_EQ(todayValue.value().count, 1);
  const QString yesterday = DayRange::dayText(today.addDays(-1));
  EXPECT_DOUBLE_EQ(metrics(c, yesterday, yesterday).revenue, 600);

  const auto& recent = c.read(recentSalesProvider);
  ASSERT_TRUE(recent.hasValue()) << recent.errorText().toStdString();
  const auto& list = recent.value();
  ASSERT_EQ(list.size(), 5u);
  QStringList ids;
  for (const auto& s : list) ids << s.id;
  EXPECT_EQ(ids, (QStringList{"r", "t", "y", "odd", "older0"}));
  EXPECT_TRUE(list[0].isReturn);
  EXPECT_DOUBLE_EQ(list[0].totalAmount, 400);
  EXPECT_EQ(list[0].soldAt, midnight.addSecs(120));
  EXPECT_FALSE(list[1].isRefunded);
  const RecentSale& odd = list[3];  // NULL total, is_return and a refund mark
  EXPECT_EQ(odd.receiptNumber, 9);
  EXPECT_DOUBLE_EQ(odd.totalAmount, 0);
  EXPECT_FALSE(odd.isReturn);
  EXPECT_TRUE(odd.isRefunded);
  EXPECT_EQ(odd.paymentMethod, "udhari");
  EXPECT_EQ(list[4].paymentMethod, "cash");
}

TEST_F(DashboardQueries, LowStockListsTheWholeUnionLowestFirst) {
  int n = 0;
  auto product = [&](QVariantMap values) {
    const QString id = QString("p%1").arg(++n);
    values["id"] = id;
    if (!values.contains("shop_id")) values["shop_id"] = "shop1";
    if (!values.contains("is_active")) values["is_active"] = 1;
    insert("products", values);
    return id;
  };
  auto size = [&](const QString& product, const QString& label, QVariant stock, QVariant threshold, QVariantMap more = {}) {
    more["id"] = "v-" + label;
    if (!more.contains("shop_id")) more["shop_id"] = "shop1";
    more["product_id"] = product;
    more["size_label"] = label;
    more["stock_quantity"] = stock;
    more["low_stock_threshold"] = threshold;
    insert("product_variants", more);
  };
  const QString tea = product({{"name", "Tea"}});
  size(tea, "at 5", 5, QVariant());  // threshold NULL counts as 5
  size(tea, "at 6", 6, QVariant());
  size(tea, "zero level at 0", 0, 0);
  size(tea, "zero level at 1", 1, 0);
  size(tea, "sold beyond", -2, QVariant());
  size(tea, "three", 3, 10, {{"is_active", 0}});  // the size's own is_active is not tested
  size(tea, "no stock figure", QVariant(), 10);
  size(tea, "deleted", 0, 5, {{"deleted_at", "2025-01-01"}});
  size(product({{"name", "Untracked NULL"}, {"track_stock", QVariant()}}), "tracked", 1, 5);
  size(product({{"name", "Not tracked"}, {"track_stock", 0}}), "x", 0, 5);
  size(product({{"name", "Inactive"}, {"is_active", 0}}), "y", 0, 5);
  size(product({{"name", "Deleted"}, {"deleted_at", "2025-01-01"}}), "z", 0, 5);
  size(product({{"name", "Other shop"}, {"shop_id", "shop2"}}), "o", 0, 5, {{"shop_id", "shop2"}});
  product({{"name", "Rice"}, {"is_weighed", 1}, {"current_stock_grams", 500}, {"low_stock_threshold_grams", 1000}});
  product({{"name", "Sugar"}, {"is_weighed", 1}, {"current_stock_grams", QVariant()}, {"low_stock_threshold_grams", 1000}});
  product({{"name", "Flour"}, {"is_weighed", 1}, {"current_stock_grams", 0}});  // no gram level: never listed
  product({{"name", "Dal"}, {"is_weighed", 1}, {"current_stock_grams", 2000}, {"low_stock_threshold_grams", 1000}});

  auto& c = container();
  EXPECT_TRUE(test::waitUntil([&] { return !c.read(lowStockItemsProvider).isLoading(); }));
  const auto& v = c.read(lowStockItemsProvider);
  ASSERT_TRUE(v.hasValue()) << v.errorText().toStdString();
  QStringList got;
  for (const auto& i : v.value())
    got << QString("%1/%2/%3/%4").arg(i.productName, i.sizeLabel.value_or("-")).arg(i.remaining).arg(int(i.isWeighed));
  EXPECT_EQ(got, (QStringList{"Sugar/-/0/1", "Tea/sold beyond/-2/0", "Tea/zero level at 0/0/0", "Untracked NULL/tracked/1/0",
                              "Tea/three/3/0", "Tea/at 5/5/0", "Rice/-/500/1"}));

  // A size sold down to its level appears without a touch.
  localStore().execute("UPDATE product_variants SET stock_quantity = 5 WHERE id = 'v-at 6'");
  EXPECT_TRUE(test::waitUntil([&] { return c.read(lowStockItemsProvider).value().size() == 8u; }));
}

TEST_F(DashboardQueries, AFailingQueryEndsItsStreamAndIsReportedOnce) {
  auto& c = container();
  int reports = 0;
  c.setFailureObserver([&](const QString&, std::exception_ptr, const QString&) { ++reports; });
  localStore().execute("DROP TABLE archived_sales");  // the refund-date lookup can no longer run
  const auto member = metricsForRangeProvider(DayRange{"2025-03-10", "2025-03-10"});
  ASSERT_TRUE(test::waitUntil([&] { return c.read(member).hasError(); }));
  // A commit to a watched table: no second run. (A sale could no longer be written: the store's
  // day-change triggers read the archive.)
  insert("product_variants", {{"id", "v"}, {"shop_id", "shop1"}, {"stock_quantity", 3}});
  test::waitUntil([] { return false; }, 300);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(c.read(member).hasError());
}

TEST_F(DashboardQueries, WithoutAShopEveryFigureIsEmpty) {
  sale("s", 0, 100, at(QDateTime::currentDateTime()));
  auto& c = container(std::nullopt);
  pump();
  EXPECT_EQ(c.read(todayMetricsProvider).value(), TodayMetrics{});
  const QString day = DayRange::dayText(QDate::currentDate());
  EXPECT_EQ(c.read(metricsForRangeProvider(DayRange{day, day})).value(), TodayMetrics{});
  EXPECT_TRUE(c.read(recentSalesProvider).value().empty());
  EXPECT_TRUE(c.read(lowStockItemsProvider).value().empty());
}

}  // namespace
