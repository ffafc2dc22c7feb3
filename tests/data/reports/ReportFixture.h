#pragma once
// A store on a real file with a fixed clock at noon on Wednesday 12 March 2025 in Karachi,
// and small writers for sales, lines and deal rows, live or archived.
#include "data/reports/ReportQueries.h"
#include "support/RepoFixture.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"  // rows spelled with their leading fields

namespace zanvo::test {

class ReportFixture : public RepoFixture {
protected:
  ReportFixture() : RepoFixture(utc(QStringLiteral("2025-03-12T07:00:00.000Z"))) {}

  // A local time in Karachi as the stored UTC text.
  static QString at(const QString& localIso) {
    return isoTimestamp(QDateTime::fromString(localIso, Qt::ISODate).toUTC());
  }

  struct Sale {
    QString id;
    QString soldAt;  // local "2025-03-12T10:00"
    double total = 0;
    QVariant method = QStringLiteral("cash");
    QVariant isReturn = 0;
    QVariant original;
    QString shop = QStringLiteral("shop1");
  };
  static void sale(const Sale& s, bool archived = false) {
    insert(archived ? "archived_sales" : "sales",
           {{"id", s.id}, {"shop_id", s.shop}, {"total_amount", s.total}, {"payment_method", s.method},
            {"is_return", s.isReturn}, {"original_sale_id", s.original}, {"sold_at", at(s.soldAt)}});
  }

  struct Line {
    QString id;
    QString saleId;
    QVariant name = QStringLiteral("Tea");
    QVariant label;
    QVariant qty;
    QVariant grams;
    QVariant total;
    QVariant cost;
    QVariant variant;
    QString shop = QStringLiteral("shop1");
  };
  static void line(const Line& l, bool archived = false) {
    insert(archived ? "archived_sale_items" : "sale_items",
           {{"id", l.id}, {"shop_id", l.shop}, {"sale_id", l.saleId}, {"product_name_snapshot", l.name},
            {"variant_label_snapshot", l.label}, {"quantity", l.qty}, {"quantity_grams", l.grams},
            {"line_total", l.total}, {"cost_price_snapshot", l.cost}, {"product_variant_id", l.variant}});
  }
  static void deal(const QString& id, const QString& saleId, const QVariant& name, int qty, double total) {
    insert("sale_deals", {{"id", id}, {"shop_id", "shop1"}, {"sale_id", saleId}, {"deal_name_snapshot", name},
                          {"quantity", qty}, {"line_total", total}});
  }
  static void size(const QString& id, const QVariant& cost) {
    insert("product_variants", {{"id", id}, {"shop_id", "shop1"}, {"product_id", "p1"}, {"size_label", "x"},
                                {"cost_price", cost}});
  }

  void setRange(const QDate& from, const QDate& to) {
    cc().read(customReportRangeProvider).set(DateRange{localMidnight(from), localMidnight(to)});
  }

  state::ProviderContainer& cc() {
    if (!shopContainer_) shopContainer_ = &container();
    return *shopContainer_;
  }

  // The member's first value (computed on the read worker).
  template <class T>
  T first(const state::StreamProvider<T>& p) {
    EXPECT_TRUE(waitUntil([&] { return !cc().read(p).isLoading(); }));
    const auto& v = cc().read(p);
    EXPECT_TRUE(v.hasValue()) << (v.hasError() ? v.errorText().toStdString() : std::string("loading"));
    return v.hasValue() ? v.value() : T{};
  }
  // Waits until the member shows `expected`; false when the safety net of the wait runs out.
  template <class T>
  ::testing::AssertionResult becomes(const state::StreamProvider<T>& p, const T& expected) {
    if (waitUntil([&] {
          const auto& v = cc().read(p);
          return v.hasValue() && v.value() == expected;
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the value did not change as expected";
  }

  void TearDown() override {
    shopContainer_ = nullptr;
    RepoFixture::TearDown();
  }

private:
  state::ProviderContainer* shopContainer_ = nullptr;
};

}  // namespace zanvo::test
