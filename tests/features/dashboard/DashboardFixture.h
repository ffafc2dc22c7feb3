#pragma once
// The home dashboard over a real database as an owner or a colleague meets it: the counter's
// root-view fixture (signed-in user, unlocked lock, synced feed) with the store marked as having
// finished its first sync, and helpers that place sales relative to the real clock (the day
// conditions ask SQLite for 'now').
#include "features/dashboard/DashboardScreen.h"
#include "features/sale/CounterFixture.h"
#include "support/TestUtil.h"

namespace zanvo::test {

class DashboardTest : public CounterTest {
protected:
  // The dashboard's "today" follows the write clock; the shop's rows here are placed by the real
  // one, so the two agree unless a test moves the clock itself.
  void SetUp() override {
    CounterTest::SetUp();
    clock_->set(QDateTime::currentDateTimeUtc());
  }
  void open(const QString& role = QStringLiteral("owner"), QSize size = {1280, 800}, bool synced = true) {
    if (synced) localStore().markSynced(QDateTime::currentDateTimeUtc());
    start(role, size);
    go("/home");
    // The figures come from the read worker: wait for the screen to leave its placeholders.
    if (synced) EXPECT_TRUE(waitUntil([&] { return screen() && !screen()->isLoading(); }));
    settle();
  }
  // Waits (at most 5 s) for what the read worker delivers to reach the screen.
  static bool eventually(const std::function<bool()>& done) { return waitUntil(done); }
  features::dashboard::DashboardScreen* screen() const { return app->findChild<features::dashboard::DashboardScreen*>(); }

  // Local midnight that began today.
  static QDateTime midnight() { return QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime); }
  static QString stamp(const QDateTime& t) { return isoTimestamp(t.toUTC()); }

  // A sale (or refund) with optional lines; amounts in rupees.
  void sale(const QString& id, double total, const QDateTime& at, QVariantMap more = {}) {
    more["id"] = id;
    more["shop_id"] = "shop1";
    more["total_amount"] = total;
    more["sold_at"] = stamp(at);
    if (!more.contains("is_return")) more["is_return"] = 0;
    if (!more.contains("receipt_number")) more["receipt_number"] = ++receipt_;
    if (!more.contains("payment_method")) more["payment_method"] = "cash";
    insert("sales", more);
  }
  void line(const QString& saleId, QVariantMap values) {
    values["id"] = QString("line%1").arg(++lines_);
    values["shop_id"] = "shop1";
    values["sale_id"] = saleId;
    if (!values.contains("created_at")) values["created_at"] = stamp(QDateTime::currentDateTime());
    insert("sale_items", values);
  }
  int receipt_ = 100;
  int lines_ = 0;
};

}  // namespace zanvo::test
