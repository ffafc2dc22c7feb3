#pragma once
// The counter's root-view fixture for screens that read the shop's sales (home, reports): the
// program's clock on the real time, since their day conditions ask SQLite for 'now', and
// helpers that place sales and their lines relative to local midnight.
#include "features/counter/CounterFixture.h"

namespace zanvo::test {

class SalesHistoryTest : public CounterTest {
protected:
  void SetUp() override {
    CounterTest::SetUp();
    clock_->set(QDateTime::currentDateTimeUtc());
  }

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
