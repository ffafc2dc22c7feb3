// A whole shop day through the window as the owner meets it, on a real store: stock taken in on
// the adjustment page, a deal sold for cash, a sale half on udhari, a cash sale refunded, a sale
// exchanged, the customer paying some of the udhari, stock received from a vendor, an expense,
// then the reports and the dashboard. Every figure the screens show is checked against the sum
// of the rows it stands for, read back from the database.
#include "core/format/Format.h"
#include "features/checkout/SaleCompleteOverlay.h"
#include "features/checkout/UdhariAmountSheet.h"
#include "features/dashboard/DashboardPanels.h"
#include "features/expenses/ExpenseFormSheet.h"
#include "features/sale/ProductBrowser.h"
#include "features/sales/SalesFixture.h"
#include "features/vendors/ReceiveEntrySheet.h"
#include "support/TestUtil.h"
#include "ui/models/LiveListView.h"
#include "ui/widgets/CustomerPickerSheet.h"
#include "ui/widgets/ScanCapture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

class ShopDay : public SalesTest {
protected:
  template <class W = QWidget>
  W* shown(const QString& name) const {
    for (W* w : app->findChildren<W*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  void tap(const QString& name) {
    QWidget* w = shown(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    click(w);
  }
  void typeInto(QWidget* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, text);
    settle();
  }
  QString textOf(const QString& name) const {
    auto* l = shown<QLabel>(name);
    return l ? l->text() : QStringLiteral("<no %1>").arg(name);
  }
  // Clicks a row of a list view as the user does.
  void clickRow(QListView* view, int row) {
    ASSERT_NE(view, nullptr);
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    settle();
  }
  // A barcode as the scanner types it into the counter.
  void scan(const QString& code) {
    saleScreen()->scanCapture()->setFocus();
    clock.advanceMs(500);
    typeKeys(code, 5);
    pressKey(Qt::Key_Return);
  }
  // From the counter through checkout with the chosen method to the overlay's Done.
  QString sellFromTheCart(const QString& method = "cash") {
    tap("checkoutButton");
    if (method != "cash") tap("method_" + method);
    if (method == "udhari") {
      auto* picker = app->findChild<ui::CustomerPickerSheet*>();
      if (picker && !picker->rows().empty()) {
        picker->pick(picker->rows()[0].customer);  // as a tap on the row does
        settle();
      }
      if (app->findChild<UdhariAmountSheet*>()) {
        tap("presetHalf");
        tap("udhariConfirm");
      }
    }
    tap("checkoutComplete");
    const QString id = localStore().get("SELECT id FROM sales ORDER BY created_at DESC, rowid DESC LIMIT 1").text("id");
    tap("saleDone");
    return id;
  }
  static double sum(const QString& sql) { return localStore().get(sql).real("v"); }
  static qint64 stockOf(const QString& sizeId) {
    return localStore().get("SELECT stock_quantity FROM product_variants WHERE id = ?", {sizeId}).integer("stock_quantity");
  }
};

}  // namespace

TEST_F(ShopDay, DISABLED_TheWholeDayThroughTheWindowAddsUpToItsRows) {
  smallShop();
  addCustomer("c1", "Bashir Ahmed", "03001234567", 10000);
  insert("deals", {{"id", "d1"}, {"shop_id", "shop1"}, {"name", "Chai Combo"}, {"price", 700}, {"is_active", 1}});
  insert("deal_items", {{"id", "di1"}, {"shop_id", "shop1"}, {"deal_id", "d1"}, {"product_variant_id", "v-milk"},
                        {"quantity", 2}});
  insert("deal_items", {{"id", "di2"}, {"shop_id", "shop1"}, {"deal_id", "d1"}, {"product_variant_id", "v-rice1"},
                        {"quantity", 1}});
  insert("vendors", {{"id", "v1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}});
  insert("product_vendors", {{"id", "l-rice"}, {"shop_id", "shop1"}, {"product_id", "p-rice"}, {"vendor_id", "v1"}});
  start("owner");

  // ----- Morning: ten bottles of oil taken in on the adjustment page.
  go("/stock/adjust");
  tap("adjustProduct");
  QTest::qWait(300);  // the picker slides in
  settle();
  tap("pick_p-oil");
  tap("size_v-oil");
  tap("adjustAdd");
  typeInto(shown("adjustQuantity"), "10");
  if (shown("reason_correction")) tap("reason_correction");
  tap("adjustSave");
  EXPECT_EQ(stockOf("v-oil"), 12);
  EXPECT_EQ(sum("SELECT SUM(quantity_delta) AS v FROM stock_movements WHERE product_variant_id = 'v-oil'"), 10);

  // ----- Sale A: the deal, cash.
  go("/sale/new");
  click(shown<QPushButton>("dealChip"));
  ASSERT_TRUE(waitUntil([&] {
    settle();
    return !cartState().deals.empty();
  }, 60000));
  const QString saleA = sellFromTheCart();
  EXPECT_DOUBLE_EQ(localStore().get("SELECT total_amount FROM sales WHERE id = ?", {saleA}).real("total_amount"), 700);
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM sale_deals WHERE sale_id = ?", {saleA}).integer("n"), 1);

  // ----- Sale B: rice 5 kg, half now and half on udhari.
  go("/sale/new");
  scan("8964000123457");
  ASSERT_EQ(cartState().items.size(), 1u);
  const QString saleB = sellFromTheCart("udhari");
  const Row b = localStore().get("SELECT * FROM sales WHERE id = ?", {saleB});
  EXPECT_EQ(b.text("payment_method"), "udhari");
  EXPECT_DOUBLE_EQ(b.real("total_amount"), 1650);
  EXPECT_DOUBLE_EQ(b.real("amount_paid"), 825);

  // ----- Sale C: two milk and rice 1 kg, cash; then refunded whole.
  go("/sale/new");
  scan("8964000999990");
  scan("8964000999990");
  scan("8964000123458");
  const QString saleC = sellFromTheCart();
  EXPECT_DOUBLE_EQ(localStore().get("SELECT total_amount FROM sales WHERE id = ?", {saleC}).real("total_amount"), 790);
  go("/sale/" + saleC + "/detail");
  click(find<QPushButton>("detailRefund"));
  click(find<QPushButton>("reason_changed_mind"));
  click(find<QPushButton>("refundSubmit"));
  const Row refundC = localStore().get("SELECT * FROM sales WHERE original_sale_id = ?", {saleC});
  EXPECT_DOUBLE_EQ(refundC.real("total_amount"), 790);

  // ----- Sale D: one oil, cash; exchanged for rice 1 kg, the difference given back.
  go("/sale/new");
  saleScreen()->browser()->searchField()->setFocus();
  typeKeys("Cooking", 300);
  settle();
  pressKey(Qt::Key_Down);
  pressKey(Qt::Key_Return);
  ASSERT_EQ(cartState().items.size(), 1u);
  const QString saleD = sellFromTheCart();
  const double oilPrice = localStore().get("SELECT total_amount FROM sales WHERE id = ?", {saleD}).real("total_amount");
  EXPECT_DOUBLE_EQ(oilPrice, 560);
  go("/sale/" + saleD + "/detail");
  click(find<QPushButton>("detailExchange"));
  click(find<QPushButton>("reason_changed_mind"));
  click(find<QPushButton>("refundSubmit"));
  ASSERT_EQ(app->router().location(), "/sale/new");
  const Row refundD = localStore().get("SELECT * FROM sales WHERE original_sale_id = ?", {saleD});
  EXPECT_EQ(textOf("exchangeText"), "Return credit (Refund #" + QString::number(refundD.integer("receipt_number")) +
                                        "): " + formatPkr(refundD.real("total_amount")));
  scan("8964000123458");
  tap("checkoutButton");
  EXPECT_EQ(textOf("exchangeSettlement"), "Give back to customer: " + formatPkr(560 - 350));
  tap("checkoutComplete");
  const Row saleE = localStore().get("SELECT * FROM sales WHERE notes LIKE 'Exchange for Refund #%'");
  EXPECT_DOUBLE_EQ(saleE.real("total_amount"), 350);
  tap("saleDone");

  // ----- The customer pays 300 of the udhari.
  go("/udhari/c1");
  tap("recordPayment");
  auto* amount = shown<QLineEdit>("paymentAmount");
  ASSERT_NE(amount, nullptr);
  amount->clear();
  typeInto(amount, "300");
  tap("method_cash");
  tap("savePayment");
  EXPECT_DOUBLE_EQ(sum("SELECT SUM(amount) AS v FROM credit_transactions WHERE transaction_type = 'credit'"), 300);
  const double owed = sum("SELECT current_balance AS v FROM credit_accounts WHERE counterparty_id = 'c1'");
  EXPECT_DOUBLE_EQ(owed, 1650 - 825 - 300);
  go("/udhari/c1");
  QStringList ledgerTexts;
  for (auto* l : app->currentView()->findChildren<QLabel*>()) ledgerTexts << l->text();
  EXPECT_TRUE(ledgerTexts.contains(formatPkr(owed))) << ledgerTexts.join(" | ").toStdString();

  // ----- Four bags of rice 5 kg received from the vendor, paid.
  const qint64 riceBefore = stockOf("v-rice5");
  go("/vendors/v1/receive");
  auto* grid = shown<ui::LiveListView>("receiveGrid");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    settle();
    return grid->list()->model()->rowCount() > 0;
  }, 60000));
  clickRow(grid->list(), 0);  // the vendor's one linked product
  auto* entry = app->findChild<ReceiveEntrySheet*>();
  ASSERT_NE(entry, nullptr);
  if (shown("receiveSizeChip0")) tap("receiveSizeChip0");
  typeInto(entry->qtyField(), "4");
  typeInto(entry->costField(), "1500");
  tap("receiveEntryAdd");
  tap("receivePaid");
  tap("receiveComplete");
  const Row slip = localStore().get("SELECT * FROM stock_receipts");
  EXPECT_DOUBLE_EQ(slip.real("total_amount"), 4 * 1500);
  EXPECT_EQ(slip.text("payment_status"), "paid");
  EXPECT_EQ(stockOf("v-rice5"), riceBefore + 4);

  // ----- The electricity bill.
  go("/expenses");
  tap("addExpense");
  auto* form = app->findChild<ExpenseFormSheet*>();
  ASSERT_NE(form, nullptr);
  typeInto(form->amountField(), "1,500");
  typeInto(form->noteField(), "Bijli bill");
  click(form->findChild<QPushButton*>("formSave"));
  const double expensesToday = sum("SELECT SUM(amount) AS v FROM expenses");
  EXPECT_DOUBLE_EQ(expensesToday, 1500);
  EXPECT_EQ(textOf("bannerTotal"), formatPkr(expensesToday));

  // What the day's rows add up to: sales less refunds, each refund on its sale's day.
  const double revenue =
      sum("SELECT SUM(CASE WHEN is_return = 1 THEN -total_amount ELSE total_amount END) AS v FROM sales");
  EXPECT_DOUBLE_EQ(revenue, 700 + 1650 + 790 - 790 + 560 - 560 + 350);
  const qint64 saleCount = localStore().get("SELECT COUNT(*) AS n FROM sales WHERE is_return = 0").integer("n");
  // Cash in hand from sales: cash sales, the part of udhari sales paid at the counter, less cash refunds.
  const double cash = sum("SELECT SUM(CASE WHEN payment_method = 'udhari' THEN amount_paid "
                          "WHEN is_return = 1 THEN -total_amount ELSE total_amount END) AS v FROM sales "
                          "WHERE payment_method IN ('cash', 'udhari')");
  const double udhari = sum("SELECT SUM(total_amount - amount_paid) AS v FROM sales WHERE payment_method = 'udhari'");

  // ----- Reports for today.
  go("/reports");
  ASSERT_TRUE(waitUntil([&] {
    settle();
    return textOf("headlineRevenue") == formatPkr(revenue);
  }, 60000)) << textOf("headlineRevenue").toStdString();
  QStringList payments;
  for (auto* row : app->currentView()->findChildren<QWidget*>("paymentRow")) {
    QStringList parts;
    for (auto* l : row->findChildren<QLabel*>())
      if (!l->text().isEmpty() && !l->text().endsWith('%')) parts << l->text();
    payments << parts.join("=");
  }
  // pending: the udhari payment split in reports (cash counts amount_paid of udhari sales)
  EXPECT_TRUE(payments.contains("Cash=" + formatPkr(cash))) << payments.join(" | ").toStdString();
  // pending: the udhari payment split in reports (udhari counts only what was left unpaid)
  EXPECT_TRUE(payments.contains("Udhari=" + formatPkr(udhari))) << payments.join(" | ").toStdString();

  // ----- The dashboard for today.
  go("/home");
  auto card = [&](const char* name) { return app->findChild<dashboard::MetricCard*>(name); };
  ASSERT_TRUE(waitUntil([&] {
    settle();
    return card("metricSales") && card("metricSales")->value() == formatPkr(revenue);
  }, 60000)) << (card("metricSales") ? card("metricSales")->value().toStdString() : std::string("no card"));
  EXPECT_EQ(card("metricTransactions")->value(), QString::number(saleCount));
  EXPECT_EQ(textOf("expensesPeriod"), formatPkr(expensesToday));
}
