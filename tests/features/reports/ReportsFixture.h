#pragma once
// The reports screen over a real database as the owner meets it: the counter's root-view
// fixture (signed-in owner, unlocked lock, the real root view) with a sync status the test
// chooses (first sync done; online or not), the program's clock on the real time (the report
// conditions ask SQLite for 'now'), and helpers that place sales relative to local midnight.
#include "data/reports/ReportQueries.h"
#include "data/sync/SyncStatusProviders.h"
#include "features/reports/ReportsScreen.h"
#include "features/sale/CounterFixture.h"
#include "support/TimeZoneGuard.h"

#include <QLabel>

namespace zanvo::test {

class ReportsTest : public CounterTest {
protected:
  void SetUp() override {
    CounterTest::SetUp();
    clock_->set(QDateTime::currentDateTimeUtc());
  }

  void open(QSize size = {1280, 800}) {
    const bool online = online_;
    const bool synced = synced_;
    c->overrideWith(syncStatusProvider,
                    std::function<void(state::Ref&, state::StreamSink<SyncStatus>)>(
                        [online, synced](state::Ref&, state::StreamSink<SyncStatus> sink) {
                          SyncStatus s;
                          s.connected = online;
                          s.hasSynced = synced;
                          sink.data(s);
                        }));
    start("owner", size);
    go("/reports");
    waitForFigures();
  }
  features::reports::ReportsScreen* screen() const { return app->findChild<features::reports::ReportsScreen*>(); }

  // Lets the worker connection's results arrive and the screen redraw.
  void waitForFigures() {
    for (int i = 0; i < 20; ++i) {
      settle(2);
      QTest::qWait(15);
    }
  }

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
  QString text(const QString& name) const {
    auto* l = find<QLabel>(name);
    return l ? l->text() : QStringLiteral("<no %1>").arg(name);
  }
  bool shown(const QString& name) const {
    auto* w = find<QWidget>(name);
    return w && screen() && w->isVisibleTo(screen());
  }

  bool online_ = true;
  bool synced_ = true;
  int receipt_ = 100;
  int lines_ = 0;
  TimeZoneGuard zone_{"Asia/Karachi"};
};

}  // namespace zanvo::test
