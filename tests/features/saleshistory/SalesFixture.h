#pragma once
// The counter (real root view over a real database) with sales written straight into the
// store: a sale or refund row, its piece and weighed lines, a deal, and the screens and
// sheets of the sales area found by type.
#include "features/receipts/ReceiptScreen.h"
#include "features/counter/CounterFixture.h"
#include "features/saleshistory/RefundSheet.h"
#include "features/saleshistory/SaleDetailScreen.h"
#include "features/saleshistory/SalesHistoryScreen.h"
#include "support/gui/LayoutCheck.h"

#include "ui/widgets/ReceiptPaperView.h"
#include "support/gui/ScreenshotDir.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace zanvo::test {

struct SaleRow {
  QString id;
  int receipt = 1;
  double subtotal = 0, discount = 0, total = 0;
  QString method = "cash";
  QString soldAt = "2025-03-05T11:07:00.000Z";
  QString salesperson = "u1";
  QVariant customer{};
  QVariant paid{};
  bool isReturn = false;
  QVariant originalSaleId{};
  QVariant reason{};
  QVariant note{};
};

class SalesTest : public CounterTest {
protected:
  static void addSale(const SaleRow& s) {
    insert("sales", {{"id", s.id}, {"shop_id", "shop1"}, {"salesperson_id", s.salesperson}, {"customer_id", s.customer},
                     {"receipt_number", s.receipt}, {"subtotal", s.subtotal}, {"discount_amount", s.discount},
                     {"total_amount", s.total}, {"amount_paid", s.paid}, {"payment_method", s.method},
                     {"is_return", s.isReturn ? 1 : 0}, {"original_sale_id", s.originalSaleId},
                     {"refund_reason", s.reason}, {"refund_reason_note", s.note}, {"sold_at", s.soldAt},
                     {"created_at", s.soldAt}});
  }
  static void addPieces(const QString& saleId, const QString& id, const QString& name, int qty, double price,
                        QVariant dealId = {}) {
    insert("sale_items", {{"id", id}, {"shop_id", "shop1"}, {"sale_id", saleId}, {"product_variant_id", "v-" + id},
                          {"product_name_snapshot", name}, {"quantity", qty}, {"unit_price", price},
                          {"line_total", qty * price}, {"sale_deal_id", dealId}, {"created_at", "2025-03-05T11:07:00.000Z"}});
  }
  static void addGrams(const QString& saleId, const QString& id, const QString& productId, const QString& name, int grams,
                       double rate, double total) {
    insert("sale_items", {{"id", id}, {"shop_id", "shop1"}, {"sale_id", saleId}, {"product_id", productId},
                          {"product_name_snapshot", name}, {"quantity_grams", grams}, {"rate_at_sale", rate},
                          {"line_total", total}, {"created_at", "2025-03-05T11:07:00.000Z"}});
  }
  // Sale s1, receipt 41: 3 soaps at Rs 100 with Rs 30 off, cash, made by u1 now.
  void soapSale(const QString& method = "cash") {
    addSale({.id = "s1", .receipt = 41, .subtotal = 300, .discount = 30, .total = 270, .method = method,
             .soldAt = nowText()});
    addPieces("s1", "i1", "Dettol Soap", 3, 100);
  }
  // The write clock's now (refund rules read it for "today").
  QString nowText() const { return now(); }
  // Closes the window and opens it again for another role, size, language or theme. The
  // container outlives the window, so the language and theme are switched as a user would.
  void restart(const QString& role, QSize size = {1280, 800}, ui::ThemeMode mode = ui::ThemeMode::light) {
    app.reset();
    settle();
    localStore().execute("DELETE FROM users WHERE id = 'u1'");
    start(role, size);
    c->read(languageProvider).set(language_);
    c->read(ui::themeModeProvider).set(mode);
    settle();
  }
  // The visible widget of that name (the counter builds a wide and a narrow cart pane).
  template <class W = QWidget>
  W* shown(const QString& name) const {
    for (W* w : app->findChildren<W*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  // A click in the middle of the visible widget of that name, as the user gives it.
  void tap(const QString& name) {
    QWidget* w = shown(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  template <class T>
  T* screen() const {
    return app->findChild<T*>();
  }
  // Writes the window as a PNG and puts it through the layout check.
  void shot(const QString& name) {
    QTest::qWait(250);  // a shell page fades in
    settle();
    if (auto* h = ui::SnackBarHost::instance()) h->clear();
    settle();
    const QImage img = app->grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(img.save(screenshotDir() + "/" + name + ".png")) << name.toStdString();
    const QStringList problems = zanvo::testing::layoutProblems(app.get(), zanvo::testing::LayoutCheckOptions::strict());
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n" << problems.join("\n").toStdString();
  }
};

}  // namespace zanvo::test
