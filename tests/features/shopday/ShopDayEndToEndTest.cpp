// A whole shop day through the window as the owner meets it, on a real store: stock taken in on
// the adjustment page, a deal sold for cash, a sale half on udhari, a cash sale refunded, a sale
// exchanged, the customer paying some of the udhari, stock received from a vendor, an expense,
// then the reports and the dashboard. Every figure the screens show is checked against the sum
// of the rows it stands for, read back from the database.
#include "core/format/Format.h"
#include "features/dashboard/DashboardPanels.h"
#include "features/saleshistory/SalesFixture.h"
#include "support/TestUtil.h"
#include "ui/models/LiveListModel.h"
#include "ui/models/LiveListView.h"
#include "ui/widgets/Tappable.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

class ShopDay : public SalesTest {
protected:
  // The long safety net of every wait: the test waits for the event, never for a time.
  static constexpr int kPatience = 60000;

  // The widget once it is on screen (a sheet slides in, a list loads on the worker).
  template <class W = QWidget>
  W* waitFor(const QString& name) {
    W* w = nullptr;
    waitUntil(
        [&] {
          settle();
          return (w = shown<W>(name)) != nullptr;
        },
        kPatience);
    return w;
  }
  void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  void tap(const QString& name) {
    QWidget* w = waitFor(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    click(w);
  }
  // Selects what the field holds and types over it, as a user replaces a number.
  void typeOver(QWidget* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    click(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    settle();
  }
  QString textOf(const QString& name) const {
    auto* l = shown<QLabel>(name);
    return l ? l->text() : QStringLiteral("<no %1>").arg(name);
  }
  // Waits until the label shows `expected`; on failure the message says what it shows.
  void expectShown(const QString& name, const QString& expected) {
    waitUntil(
        [&] {
          settle();
          return textOf(name) == expected;
        },
        kPatience);
    EXPECT_EQ(textOf(name).toStdString(), expected.toStdString()) << name.toStdString();
  }
  // A sidebar entry, by the label the user reads.
  void navigate(const QString& label) {
    ui::Tappable* row = nullptr;
    waitUntil(
        [&] {
          settle();
          for (auto* r : app->findChildren<ui::Tappable*>("navRow"))
            if (r->isVisible() && r->property("navLabel").toString() == label) row = r;
          return row != nullptr;
        },
        kPatience);
    ASSERT_NE(row, nullptr) << label.toStdString();
    if (auto* scroll = shown<QScrollArea>("navScroll")) scroll->ensureWidgetVisible(row);
    click(row);
  }
  // Clicks the row of a list that stands for `key`, once the list holds it.
  void clickRowOf(const QString& listName, const QString& key) {
    QListView* view = nullptr;
    int row = -1;
    waitUntil(
        [&] {
          settle();
          auto* list = shown<ui::LiveListView>(listName);
          if (!list) return false;
          view = list->list();
          for (int i = 0; i < view->model()->rowCount(); ++i)
            if (view->model()->index(i, 0).data(ui::LiveListModelBase::KeyRole).toString() == key) row = i;
          return row >= 0;
        },
        kPatience);
    ASSERT_GE(row, 0) << listName.toStdString() << " has no row " << key.toStdString();
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    settle();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    settle();
  }
  // A barcode as the scanner types it into the counter.
  void scan(const QString& code) {
    clock.advanceMs(500);
    typeKeys(code, 5);
    pressKey(Qt::Key_Return);
  }
  void newSale() {
    tap("newSaleButton");
    ASSERT_TRUE(waitUntil(
        [&] {
          settle();
          return saleScreen() && saleScreen()->isVisible();
        },
        kPatience));
  }
  // From the counter through checkout with the chosen method to the overlay's Done; the
  // overlay's total is the stored sale's.
  QString sellFromTheCart(const QString& method = "cash") {
    tap("checkoutButton");
    if (method != "cash") tap("method_" + method);
    QString dueShown;
    if (method == "udhari") {
      tap("customerRow");  // the shop's one customer
      tap("presetHalf");
      dueShown = textOf("udhariDue");
      tap("udhariConfirm");
    }
    tap("checkoutComplete");
    waitFor("saleDone");
    const Row sale = localStore().get(
        "SELECT id, total_amount, amount_paid FROM sales ORDER BY created_at DESC, rowid DESC LIMIT 1");
    EXPECT_EQ(textOf("saleCompleteTotal"), formatPkr(sale.real("total_amount")));
    // What the sheet said would go on the account is what the sale left unpaid.
    if (method == "udhari") {
      EXPECT_EQ(dueShown, formatPkr(sale.real("total_amount") - sale.real("amount_paid")));
    }
    tap("saleDone");
    return sale.text("id");
  }
  static double sum(const QString& sql) { return localStore().get(sql).real("v"); }
  static double totalOf(const QString& saleId) {
    return localStore().get("SELECT total_amount FROM sales WHERE id = ?", {saleId}).real("total_amount");
  }
  static qint64 count(const QString& sql) { return localStore().get(sql).integer("v"); }
  static qint64 stockOf(const QString& sizeId) {
    return localStore().get("SELECT stock_quantity FROM product_variants WHERE id = ?", {sizeId}).integer("stock_quantity");
  }
  // The stock page's summary line against the sizes it counts: those with one or more in stock.
  void expectStockSummary() {
    navigate("Stock");
    const qint64 products = count("SELECT COUNT(*) AS v FROM products WHERE is_active = 1");
    const qint64 units = count(
        "SELECT SUM(v.stock_quantity) AS v FROM product_variants v JOIN products p "
        "ON p.id = v.product_id WHERE v.is_active = 1 AND p.is_active = 1 AND v.stock_quantity > 0");
    expectShown("summaryLine", QStringLiteral("%1 Products · %2 Items in stock").arg(products).arg(units));
  }
};

}  // namespace

TEST_F(ShopDay, TheWholeDayThroughTheWindowAddsUpToItsRows) {
  smallShop();
  addCustomer("c1", "Bashir Ahmed", "03001234567", 10000);
  insert("deals", {{"id", "d1"}, {"shop_id", "shop1"}, {"name", "Chai Combo"}, {"price", 700}, {"is_active", 1}});
  insert("deal_items", {{"id", "di1"}, {"shop_id", "shop1"}, {"deal_id", "d1"}, {"product_variant_id", "v-milk"},
                        {"quantity", 2}});
  insert("deal_items", {{"id", "di2"}, {"shop_id", "shop1"}, {"deal_id", "d1"}, {"product_variant_id", "v-rice1"},
                        {"quantity", 1}});
  insert("vendors", {{"id", "v1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}});
  insert("product_vendors", {{"id", "l-rice"}, {"shop_id", "shop1"}, {"product_id", "p-rice"}, {"vendor_id", "v1"}});
  // A till that has made its first sync, as the screens that wait for one expect.
  localStore().setStatus(syncedStatus());
  start("owner");

  // ----- Morning: ten bottles of oil taken in on the adjustment page.
  navigate("Stock");
  tap("stockAdjust");
  tap("adjustProduct");
  clickRowOf("adjustPickerList", "p-oil");
  tap("size_v-oil");
  tap("adjustAdd");
  auto* quantityBox = waitFor("adjustQuantity");
  ASSERT_NE(quantityBox, nullptr);
  typeOver(quantityBox->findChild<QLineEdit*>(), "10");
  tap("reason_correction");
  tap("adjustSave");
  EXPECT_EQ(stockOf("v-oil"), 12);
  EXPECT_EQ(sum("SELECT SUM(quantity_delta) AS v FROM stock_movements WHERE product_variant_id = 'v-oil'"), 10);
  expectStockSummary();

  // ----- Sale A: the deal, cash.
  newSale();
  tap("dealChip");
  ASSERT_TRUE(waitUntil(
      [&] {
        settle();
        return !cartState().deals.empty();
      },
      kPatience));
  const QString saleA = sellFromTheCart();
  EXPECT_DOUBLE_EQ(totalOf(saleA), 700);
  EXPECT_EQ(localStore().get("SELECT COUNT(*) AS n FROM sale_deals WHERE sale_id = ?", {saleA}).integer("n"), 1);

  // ----- Sale B: rice 5 kg, half now and half on udhari.
  newSale();
  scan("8964000123457");
  ASSERT_EQ(cartState().items.size(), 1u);
  const QString saleB = sellFromTheCart("udhari");
  const Row b = localStore().get("SELECT * FROM sales WHERE id = ?", {saleB});
  EXPECT_EQ(b.text("payment_method"), "udhari");
  EXPECT_DOUBLE_EQ(b.real("total_amount"), 1650);
  EXPECT_DOUBLE_EQ(b.real("amount_paid"), 825);

  // ----- Sale C: two milk and rice 1 kg, cash; then refunded whole from the sales history.
  newSale();
  scan("8964000999990");
  scan("8964000999990");
  scan("8964000123458");
  const QString saleC = sellFromTheCart();
  EXPECT_DOUBLE_EQ(totalOf(saleC), 790);
  navigate("Sales history");
  clickRowOf("salesList", saleC);
  expectShown("detailAmount", formatPkr(totalOf(saleC)));
  tap("detailRefund");
  tap("reason_changed_mind");
  tap("refundSubmit");
  const Row refundC = localStore().get("SELECT * FROM sales WHERE original_sale_id = ?", {saleC});
  EXPECT_DOUBLE_EQ(refundC.real("total_amount"), 790);
  tap("receiptNext");  // the refund's receipt, back to the sales

  // ----- Sale D: one oil, cash; exchanged for rice 1 kg, the difference given back.
  newSale();
  tap("saleSearch");
  typeKeys("Cooking", 300);
  settle();
  pressKey(Qt::Key_Down);
  pressKey(Qt::Key_Return);
  ASSERT_EQ(cartState().items.size(), 1u);
  const QString saleD = sellFromTheCart();
  EXPECT_DOUBLE_EQ(totalOf(saleD), 560);
  navigate("Sales history");
  clickRowOf("salesList", saleD);
  expectShown("detailAmount", formatPkr(totalOf(saleD)));
  tap("detailExchange");
  tap("reason_changed_mind");
  tap("refundSubmit");
  ASSERT_TRUE(waitUntil(
      [&] {
        settle();
        return saleScreen() && saleScreen()->isVisible();
      },
      kPatience));
  const Row refundD = localStore().get("SELECT * FROM sales WHERE original_sale_id = ?", {saleD});
  expectShown("exchangeText", "Return credit (Refund #" + QString::number(refundD.integer("receipt_number")) +
                                  "): " + formatPkr(refundD.real("total_amount")));
  scan("8964000123458");
  tap("checkoutButton");
  expectShown("exchangeSettlement", "Give back to customer: " + formatPkr(refundD.real("total_amount") - 350));
  tap("checkoutComplete");
  waitFor("saleDone");
  const Row saleE = localStore().get("SELECT * FROM sales WHERE notes LIKE 'Exchange for Refund #%'");
  EXPECT_DOUBLE_EQ(saleE.real("total_amount"), 350);
  EXPECT_EQ(textOf("saleCompleteTotal"), formatPkr(saleE.real("total_amount")));
  tap("saleDone");

  // ----- The customer pays 300 of the udhari, from the receivables list.
  navigate("Receivables");
  const auto owedNow = [] {
    return sum("SELECT SUM(current_balance) AS v FROM credit_accounts WHERE counterparty_id = 'c1'");
  };
  EXPECT_DOUBLE_EQ(owedNow(), 1650 - 825);
  expectShown("udhariTotal", formatPkr(owedNow()));
  clickRowOf("udhariList", "c1");
  expectShown("ledgerBalance", formatPkr(owedNow()));
  tap("recordPayment");
  typeOver(waitFor<QLineEdit>("paymentAmount"), "300");
  tap("method_cash");
  tap("savePayment");
  EXPECT_DOUBLE_EQ(sum("SELECT SUM(amount) AS v FROM credit_transactions WHERE transaction_type = 'credit'"), 300);
  EXPECT_DOUBLE_EQ(owedNow(), 1650 - 825 - 300);
  expectShown("ledgerBalance", formatPkr(owedNow()));
  tap("ledgerBack");
  expectShown("udhariTotal", formatPkr(owedNow()));

  // ----- Four bags of rice 5 kg received from the vendor, paid.
  const qint64 riceBefore = stockOf("v-rice5");
  navigate("Vendors");
  clickRowOf("vendorsList", "v1");
  tap("vendorAddReceiving");
  clickRowOf("receiveGrid", "p-rice");
  tap("receiveSizeChip0");
  typeOver(waitFor("receiveEntryQty"), "4");
  typeOver(waitFor("receiveEntryCost"), "1500");
  tap("receiveEntryAdd");
  expectShown("receiveCartTotal", formatPkr(4 * 1500));
  tap("receivePaid");
  tap("receiveComplete");
  ASSERT_TRUE(waitUntil(
      [&] {
        settle();
        return count("SELECT COUNT(*) AS v FROM stock_receipts") == 1;
      },
      kPatience));
  const Row slip = localStore().get("SELECT * FROM stock_receipts");
  EXPECT_DOUBLE_EQ(slip.real("total_cost"), 4 * 1500);
  EXPECT_DOUBLE_EQ(sum("SELECT SUM(line_total) AS v FROM stock_receipt_items"), slip.real("total_cost"));
  EXPECT_EQ(slip.text("payment_status"), "paid");
  EXPECT_DOUBLE_EQ(slip.real("amount_paid"), slip.real("total_cost"));
  EXPECT_EQ(stockOf("v-rice5"), riceBefore + 4);
  expectStockSummary();

  // ----- The electricity bill.
  navigate("Expenses");
  tap("addExpense");
  typeOver(waitFor("amountField"), "1,500");
  typeOver(waitFor("noteField"), "Bijli bill");
  tap("formSave");
  const double expensesToday = sum("SELECT SUM(amount) AS v FROM expenses");
  EXPECT_DOUBLE_EQ(expensesToday, 1500);
  expectShown("bannerTotal", formatPkr(expensesToday));

  // What the day's rows add up to: sales less refunds, each refund on its sale's day.
  const double revenue =
      sum("SELECT SUM(CASE WHEN is_return = 1 THEN -total_amount ELSE total_amount END) AS v FROM sales");
  EXPECT_DOUBLE_EQ(revenue, 700 + 1650 + 790 - 790 + 560 - 560 + 350);
  const qint64 saleCount = count("SELECT COUNT(*) AS v FROM sales WHERE is_return = 0");
  // Pieces sold less pieces returned, a deal's pieces among them.
  const qint64 pieces = count(
      "SELECT SUM(CASE WHEN s.is_return = 1 THEN -i.quantity ELSE i.quantity END) AS v "
      "FROM sale_items i JOIN sales s ON s.id = i.sale_id");
  // Cash in hand from sales: cash sales, the part of udhari sales paid at the counter, less cash refunds.
  const double cash = sum("SELECT SUM(CASE WHEN payment_method = 'udhari' THEN amount_paid "
                          "WHEN is_return = 1 THEN -total_amount ELSE total_amount END) AS v FROM sales "
                          "WHERE payment_method IN ('cash', 'udhari')");
  const double udhari = sum("SELECT SUM(total_amount - amount_paid) AS v FROM sales WHERE payment_method = 'udhari'");
  // Gross profit: the revenue less the cost of the pieces sold (a line without a cost of its own
  // takes its size's, the rice received today) and less the sales of lines with no cost at all.
  const double gross =
      revenue - sum("WITH l AS (SELECT CASE WHEN s.is_return = 1 THEN -1 ELSE 1 END AS sign, i.line_total, i.quantity, "
                    "COALESCE(NULLIF(i.cost_price_snapshot, 0), NULLIF(v.cost_price, 0)) AS cost FROM sale_items i "
                    "JOIN sales s ON s.id = i.sale_id LEFT JOIN product_variants v ON v.id = i.product_variant_id) "
                    "SELECT SUM(sign * CASE WHEN cost IS NULL THEN line_total ELSE cost * quantity END) AS v FROM l");
  EXPECT_DOUBLE_EQ(gross, 2700 - 1500 - (700 + 790 - 790 + 560 - 560 + 350));

  // ----- Reports for today.
  navigate("Reports");
  expectShown("headlineRevenue", formatPkr(revenue));
  // The payment rows come from their own query: wait until they are drawn.
  const QStringList expectedPayments = {"Cash=" + formatPkr(cash), "Udhari=" + formatPkr(udhari)};
  EXPECT_DOUBLE_EQ(cash + udhari, revenue);
  auto paymentRows = [&] {
    QStringList rows;
    for (auto* row : app->currentView()->findChildren<QWidget*>("paymentRow")) {
      if (!row->isVisible()) continue;
      QStringList parts;
      for (auto* l : row->findChildren<QLabel*>())
        if (!l->text().isEmpty() && !l->text().endsWith('%')) parts << l->text();
      rows << parts.join("=");
    }
    rows.sort();
    return rows;
  };
  waitUntil(
      [&] {
        settle();
        return paymentRows() == expectedPayments;
      },
      kPatience);
  EXPECT_EQ(paymentRows(), expectedPayments) << paymentRows().join(" | ").toStdString();
  expectShown("kpiItems", QString::number(pieces));
  expectShown("breakdownGross", formatPkr(gross));
  expectShown("breakdownExpenses", "-" + formatPkr(expensesToday));
  expectShown("breakdownNet", formatPkr(gross - expensesToday));

  // ----- The dashboard for today.
  navigate("Home");
  auto card = [&](const char* name) { return shown<dashboard::MetricCard>(name); };
  ASSERT_TRUE(waitUntil(
      [&] {
        settle();
        return card("metricSales") && card("metricSales")->value() == formatPkr(revenue);
      },
      kPatience))
      << (card("metricSales") ? card("metricSales")->value().toStdString() : std::string("no card"));
  // The cards are filled from one answer: the count and the pieces came with the sales figure.
  EXPECT_EQ(card("metricTransactions")->value().toStdString(), QString::number(saleCount).toStdString());
  EXPECT_EQ(card("metricItems")->value().toStdString(), QString::number(pieces).toStdString());
  expectShown("expensesPeriod", formatPkr(expensesToday));
  EXPECT_EQ(card("metricProfit")->value().toStdString(), formatPkr(gross - expensesToday).toStdString());
}
