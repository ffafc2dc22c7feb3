// The counter's main roads that had no test of their own, driven through the real window over
// a real database: the exchange half of checkout with its banner, the deals strip, the product
// detail sheet, the discount sheet, and the udhari keypad with the credit standing panel. Every
// figure shown is checked against the rows it stands for.
#include "core/format/Format.h"
#include "data/printing/PrintTransports.h"
#include "data/printing/PrinterPreferences.h"
#include "data/settings/ShopSettings.h"
#include "features/checkout/UdhariAmountSheet.h"
#include "features/saleshistory/SalesFixture.h"
#include "features/receipts/ReceiptScreen.h"
#include "features/stock/ProductDetailSheet.h"
#include "support/gui/LayoutCheck.h"
#include "support/gui/ScreenshotDir.h"
#include "ui/widgets/ReceiptPaperView.h"
#include "support/TestUtil.h"
#include "ui/widgets/CustomerPickerSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

class CheckoutPaths : public SalesTest {
protected:
  QString textOf(const QString& name) const {
    auto* l = shown<QLabel>(name);
    return l ? l->text() : QStringLiteral("<none: %1>").arg(name);
  }
  // From the counter to the checkout by its button.
  void toCheckout() {
    tap("checkoutButton");
    ASSERT_EQ(app->router().location(), "/sale/checkout");
    ASSERT_NE(checkoutScreen(), nullptr);
  }
  void scan(const QString& code) {
    saleScreen()->addScannedBarcode(code);
    settle();
  }
  // Picks the only customer in the open picker.
  void pickCustomer() {
    auto* picker = app->findChild<ui::CustomerPickerSheet*>();
    ASSERT_NE(picker, nullptr);
    ASSERT_FALSE(picker->rows().empty());
    picker->pick(picker->rows()[0].customer);
    settle();
  }
  static qint64 count(const QString& sql) { return localStore().get(sql).integer("n"); }
  static double real(const QString& sql) { return localStore().get(sql).real("v"); }
};

}  // namespace

// A return taken as an exchange puts its credit on the counter; the summary settles the new
// items against it; udhari is refused and cash completes the sale with the refund named.
TEST_F(CheckoutPaths, TheExchangeHalfCarriesTheCreditAndIsSettledAtTheCounter) {
  smallShop();
  soapSale();  // sale 41: Rs 270 paid
  addCustomer("c1", "Bashir Ahmed", "03001234567", 10000);
  start("owner");
  go("/sale/s1/detail");
  find<QPushButton>("detailExchange")->click();
  settle();
  find<QPushButton>("reason_changed_mind")->click();
  find<QPushButton>("refundSubmit")->click();
  settle();
  ASSERT_EQ(app->router().location(), "/sale/new");
  const Row refund = localStore().get("SELECT * FROM sales WHERE is_return = 1");
  const QString n = QString::number(refund.integer("receipt_number"));
  const double credit = refund.real("total_amount");
  EXPECT_DOUBLE_EQ(credit, 270);
  ASSERT_NE(shown("exchangeBanner"), nullptr);
  EXPECT_EQ(textOf("exchangeText"), "Return credit (Refund #" + n + "): " + formatPkr(credit));

  // Milk (220) is less than the credit: the difference goes back.
  scan("8964000999990");
  toCheckout();
  EXPECT_EQ(textOf("summaryExchange"), formatPkr(-credit));
  EXPECT_EQ(textOf("exchangeSettlement"), "Give back to customer: " + formatPkr(270 - 220));
  // With rice 1 kg (350) as well the customer pays the rest.
  tap("summaryEdit");
  scan("8964000123458");
  toCheckout();
  EXPECT_EQ(textOf("summaryTotal"), formatPkr(570));
  EXPECT_EQ(textOf("exchangeSettlement"), "Take from customer: " + formatPkr(570 - 270));

  // Udhari cannot settle an exchange: refused in words, nothing written.
  tap("method_udhari");
  pickCustomer();
  if (app->findChild<UdhariAmountSheet*>()) tap("udhariConfirm");
  tap("checkoutComplete");
  EXPECT_EQ(textOf("checkoutErrorText"), "An exchange is settled at the counter, not on udhari.");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sales"), 2);

  tap("method_cash");
  tap("checkoutComplete");
  const Row sale = localStore().get("SELECT * FROM sales WHERE is_return = 0 AND id <> 's1'");
  EXPECT_EQ(sale.text("notes"), "Exchange for Refund #" + n);
  EXPECT_DOUBLE_EQ(sale.real("total_amount"), 570);
  EXPECT_DOUBLE_EQ(real("SELECT SUM(line_total) AS v FROM sale_items WHERE sale_id = '" + sale.text("id") + "'"), 570);
  EXPECT_FALSE(cartState().exchange.has_value());
  tap("saleDone");
  go("/sale/new");
  EXPECT_EQ(shown("exchangeBanner"), nullptr);
}

// Cancelling the exchange on the banner keeps the new items and tells what to give back.
TEST_F(CheckoutPaths, CancellingTheExchangeKeepsTheLinesAndNamesTheReturn) {
  smallShop();
  soapSale();
  start("owner");
  go("/sale/s1/detail");
  find<QPushButton>("detailExchange")->click();
  settle();
  find<QPushButton>("reason_changed_mind")->click();
  find<QPushButton>("refundSubmit")->click();
  settle();
  scan("8964000999990");
  tap("exchangeCancel");
  EXPECT_EQ(shown("exchangeBanner"), nullptr);
  EXPECT_FALSE(cartState().exchange.has_value());
  EXPECT_EQ(cartState().itemCount(), 1);
  EXPECT_EQ(snackText(), "Exchange cancelled. The return stays: give the customer " + formatPkr(270) + ".");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sales WHERE is_return = 1"), 1);  // the refund stays
}

// A deal chip reads its name and price from the deal row and adds the deal whole; the sale
// writes the deal and its sizes.
TEST_F(CheckoutPaths, TheDealsStripAddsADealThatTheSaleRecords) {
  smallShop();
  insert("deals", {{"id", "d1"}, {"shop_id", "shop1"}, {"name", "Family Combo"}, {"price", 499.5}, {"is_active", 1}});
  insert("deal_items", {{"id", "i1"}, {"shop_id", "shop1"}, {"deal_id", "d1"}, {"product_variant_id", "v-milk"},
                        {"quantity", 4}});
  insert("deal_items", {{"id", "i2"}, {"shop_id", "shop1"}, {"deal_id", "d1"}, {"product_variant_id", "v-oil"},
                        {"quantity", 1}});
  start("owner");
  go("/sale/new");
  const auto chips = app->findChildren<QPushButton*>("dealChip");
  ASSERT_EQ(chips.size(), 1);
  const Row deal = localStore().get("SELECT * FROM deals WHERE id = 'd1'");
  EXPECT_EQ(chips[0]->text(), deal.text("name") + " · " + formatPkr(deal.real("price")));
  QTest::mouseClick(chips[0], Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] {
    settle();
    return !cartState().deals.empty();
  }, 60000));
  EXPECT_EQ(snackText(), "Added Family Combo");
  EXPECT_DOUBLE_EQ(cartState().total(), 499.5);
  toCheckout();
  EXPECT_EQ(textOf("summaryTotal"), formatPkr(499.5));
  tap("checkoutComplete");
  const Row sale = localStore().get("SELECT * FROM sales");
  EXPECT_DOUBLE_EQ(sale.real("total_amount"), 499.5);
  const Row written = localStore().get("SELECT * FROM sale_deals");
  EXPECT_EQ(written.text("deal_id"), "d1");
  EXPECT_EQ(written.text("sale_id"), sale.text("id"));
  EXPECT_DOUBLE_EQ(written.real("line_total"), 499.5);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sale_items WHERE sale_deal_id = '" + written.text("id") + "'"), 2);
  // The stock effect is the backend's: it comes back by sync, so the local sizes keep theirs.
  EXPECT_EQ(localStore().get("SELECT stock_quantity FROM product_variants WHERE id = 'v-milk'").integer("stock_quantity"), 30);
  EXPECT_EQ(localStore().get("SELECT stock_quantity FROM product_variants WHERE id = 'v-oil'").integer("stock_quantity"), 2);

  // Deals switched off on this device: the strip takes no space.
  c->read(dealsEnabledProvider).set(false);
  tap("saleDone");
  go("/sale/new");
  for (auto* strip : app->findChildren<QWidget*>("dealsStrip")) EXPECT_FALSE(strip->isVisible());
}

// A scanned barcode on the stock screen opens the product's sheet: its sizes with price,
// stock and barcode as stored, the low one flagged, a weighed product's rate and stock, the
// linked vendor, and the way on to the form; it follows the rows while open.
TEST_F(CheckoutPaths, TheProductDetailSheetShowsTheRowsAndLeadsToTheForm) {
  smallShop();
  localStore().execute("UPDATE product_variants SET low_stock_threshold = 10 WHERE id = 'v-rice1'");
  insert("vendors", {{"id", "vd1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}});
  insert("product_vendors", {{"id", "l1"}, {"shop_id", "shop1"}, {"product_id", "p-rice"}, {"vendor_id", "vd1"}});
  start("owner");
  go("/stock");
  auto openFor = [&](const QString& code) {
    auto* search = shown<QLineEdit>("stockSearch");
    ASSERT_NE(search, nullptr);
    search->setFocus();
    search->clear();
    QTest::keyClicks(search, code);
    QTest::keyClick(search, Qt::Key_Return);
    settle();
  };
  openFor("8964000123458");  // the 1 kg size's barcode opens its product
  auto* sheet = app->findChild<stock::ProductDetailSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->findChild<QLabel*>("detailName")->text(), "Basmati Rice");
  auto values = [&] {
    QStringList out;
    for (auto* row : sheet->findChildren<QFrame*>("detailRow"))
      for (auto* v : row->findChildren<QLabel*>())
        if (v->objectName().startsWith("detailValue")) out << v->objectName() + "=" + v->text();
    return out;
  };
  const Row big = localStore().get("SELECT * FROM product_variants WHERE id = 'v-rice5'");
  const Row small = localStore().get("SELECT * FROM product_variants WHERE id = 'v-rice1'");
  EXPECT_EQ(values(), (QStringList{"detailValue=Stock: " + QString::number(big.integer("stock_quantity")),
                                   "detailValueLow=Stock: " + QString::number(small.integer("stock_quantity"))}));
  QStringList texts;
  for (auto* l : sheet->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(formatPkr(big.real("selling_price"))));
  EXPECT_TRUE(texts.contains(big.text("barcode")));
  bool vendorChip = false;
  for (auto* b : sheet->findChildren<QPushButton*>()) vendorChip |= b->text() == "Ali Traders";
  EXPECT_TRUE(vendorChip);
  // A refill elsewhere shows at once; above its threshold the size is no longer flagged.
  localStore().execute("UPDATE product_variants SET stock_quantity = 40 WHERE id = 'v-rice1'");
  settle();
  sheet = app->findChild<stock::ProductDetailSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(values(), (QStringList{"detailValue=Stock: 24", "detailValue=Stock: 40"}));
  QTest::mouseClick(sheet->findChild<QPushButton*>("detailEdit"), Qt::LeftButton);
  settle();
  EXPECT_EQ(app->router().location(), "/stock/p-rice/edit");
}

// The discount sheet in both modes: the preview, Apply only for a real discount, and the
// sale written with the discount the summary showed.
TEST_F(CheckoutPaths, TheDiscountSheetInBothModesAndTheSaleItWrites) {
  smallShop();
  start("owner");
  go("/sale/new");
  scan("8964000123457");  // rice 5 kg, 1,650
  scan("8964000999990");  // milk, 220
  scan("8964000999990");
  toCheckout();
  EXPECT_EQ(textOf("summarySubtotal"), formatPkr(2090));
  tap("discountChip");
  auto* entry = app->findChild<QLineEdit*>("discountEntry");
  ASSERT_NE(entry, nullptr);
  auto* apply = app->findChild<QPushButton*>("discountApply");
  auto* preview = app->findChild<QLabel*>("discountPreview");
  ASSERT_NE(apply, nullptr);
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(apply->isEnabled());
  QTest::keyClicks(entry, "abc");
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_FALSE(preview->isVisible());
  entry->clear();
  QTest::keyClicks(entry, " 150 ");
  EXPECT_TRUE(apply->isEnabled());
  EXPECT_EQ(preview->text(), "Bill: " + formatPkr(2090) + " → " + formatPkr(1940));
  // The other mode empties the entry; the customer paying 2,000 is 90 off.
  QTest::mouseClick(app->findChild<QWidget*>("discountByFinal"), Qt::LeftButton);
  settle();
  EXPECT_EQ(entry->text(), "");
  QTest::keyClicks(entry, "2500");  // above the bill: no discount
  EXPECT_FALSE(apply->isEnabled());
  entry->clear();
  QTest::keyClicks(entry, "2000");
  EXPECT_EQ(preview->text(), "Bill: " + formatPkr(2090) + " → " + formatPkr(2000));
  QTest::mouseClick(apply, Qt::LeftButton);
  settle();
  EXPECT_EQ(app->findChild<QWidget*>("discountSheet"), nullptr);
  EXPECT_EQ(textOf("summaryDiscount"), formatPkr(-90));
  EXPECT_EQ(textOf("summaryTotal"), formatPkr(2000));
  EXPECT_EQ(shown<QPushButton>("discountChip")->text(), "Remove discount");
  tap("checkoutComplete");
  const Row sale = localStore().get("SELECT * FROM sales");
  EXPECT_DOUBLE_EQ(sale.real("subtotal"), 2090);
  EXPECT_DOUBLE_EQ(sale.real("discount_amount"), 90);
  EXPECT_DOUBLE_EQ(sale.real("total_amount"), 2000);
  EXPECT_DOUBLE_EQ(real("SELECT SUM(line_total) AS v FROM sale_items"), sale.real("subtotal"));
}

// The udhari keypad's rules (two decimals, no leading zero, capped at the bill), the credit
// panel over the limit in the sheet and on the checkout, and the sale and debit written.
TEST_F(CheckoutPaths, TheUdhariKeypadAndTheCreditPanel) {
  smallShop();
  addCustomer("c1", "Bashir Ahmed", "03001234567", 10000);
  addBalance("c1", 9500);
  start("owner");
  go("/sale/new");
  scan("8964000123457");
  scan("8964000999990");
  scan("8964000999990");
  toCheckout();
  tap("method_udhari");
  pickCustomer();
  auto* sheet = app->findChild<UdhariAmountSheet*>();
  ASSERT_NE(sheet, nullptr);
  // Full udhari: the whole bill on the account, far over the limit.
  EXPECT_EQ(textOf("udhariDue"), formatPkr(2090));
  tap("presetCustom");
  auto keys = [&](const QStringList& list) {
    for (const QString& k : list) {
      auto* key = sheet->findChild<QPushButton*>("key_" + k);
      ASSERT_NE(key, nullptr) << k.toStdString();
      QTest::mouseClick(key, Qt::LeftButton);
      settle();
    }
  };
  keys({"0", "1", ".", "5", "2", "7"});  // no leading zero; a third decimal is ignored
  EXPECT_EQ(textOf("udhariEntry"), "PKR 1.52");
  keys({"⌫", "⌫", "⌫", "⌫"});
  keys({"9", "9", "9", "9"});  // above the bill: capped at it
  EXPECT_EQ(textOf("udhariEntry"), "PKR 2090");
  EXPECT_EQ(textOf("udhariDue"), formatPkr(0));
  keys({"⌫", "⌫", "⌫", "⌫", "1", "0", "9", "0"});
  EXPECT_EQ(textOf("udhariDue"), formatPkr(1000));
  EXPECT_EQ(textOf("udhariPaidNow"), "Paid now: " + formatPkr(1090));
  auto* panel = sheet->findChild<QWidget*>("creditPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->findChild<QLabel*>("creditPanelTitle")->text(), "Over credit limit");
  EXPECT_EQ(panel->findChild<QLabel*>("creditPanelBody")->text(),
            "Bashir Ahmed will be " + formatPkr(9500 + 1000 - 10000) + " over their limit after this sale.");
  tap("udhariConfirm");
  EXPECT_DOUBLE_EQ(checkoutScreen()->paidNow(), 1090);
  auto* onCheckout = shown("creditPanel");
  ASSERT_NE(onCheckout, nullptr);  // over the limit: shown on the checkout too
  tap("checkoutComplete");
  const Row sale = localStore().get("SELECT * FROM sales");
  EXPECT_EQ(sale.text("payment_method"), "udhari");
  EXPECT_DOUBLE_EQ(sale.real("total_amount"), 2090);
  EXPECT_DOUBLE_EQ(sale.real("amount_paid"), 1090);
  const Row debit = localStore().get("SELECT * FROM credit_transactions WHERE transaction_type = 'debit'");
  EXPECT_DOUBLE_EQ(debit.real("amount"), sale.real("total_amount") - sale.real("amount_paid"));
  EXPECT_DOUBLE_EQ(real("SELECT current_balance AS v FROM credit_accounts WHERE counterparty_id = 'c1'"), 10500);
}

// Printing from the sale's completion with no printer saved: the bar offering "Set up" stays
// until it is used, as on the receipt screen; a failed print's bar lasts 6 s.
TEST_F(CheckoutPaths, TheCompletionsPrintBarsLastAsTheReceiptsDo) {
  struct RestoreTransports {
    ~RestoreTransports() { setPrintTransports(systemPrintTransports()); }
  } restore;
  smallShop();
  start("owner");
  go("/sale/new");
  scan("8964000123458");
  toCheckout();
  tap("checkoutComplete");
  tap("salePrint");
  ASSERT_TRUE(waitUntil([&] { return snackText() == "No printer set up yet."; }));
  clock.advanceMs(60000);
  settle();
  EXPECT_EQ(snackText(), "No printer set up yet.");

  PrintTransports t = systemPrintTransports();
  t.writeSerial = [](const QString&, const QByteArray&, int baud) {
    SerialWriteResult r;
    r.outcome = SerialOutcome::busy;
    r.baud = baud;
    return QtFuture::makeReadyFuture(r);
  };
  setPrintTransports(t);
  saveWinPrinter(WinPrinter{WinPrinterKind::serial, "ttyUSB0", "ttyUSB0 (USB cable)", 9600});
  tap("salePrint");
  ASSERT_TRUE(waitUntil([&] { return snackText().contains("busy"); }));
  const QString failure = snackText();
  clock.advanceMs(5000);
  settle();
  EXPECT_EQ(snackText(), failure);
  clock.advanceMs(1500);
  settle();
  EXPECT_TRUE(snackText().isEmpty());
}

namespace {

class CompletionPrint : public CheckoutPaths {
protected:
  void TearDown() override {
    setPrintTransports(systemPrintTransports());
    CheckoutPaths::TearDown();
  }
  // A sale rung and completed; the overlay is up.
  void complete(QSize size = {1280, 800}) {
    start("owner", size);
    go("/sale/new");
    scan("8964000123458");
    toCheckout();
    tap("checkoutComplete");
    ASSERT_NE(shown("saleComplete"), nullptr);
    saleId = localStore().get("SELECT id FROM sales").text("id");
  }
  static qint64 copies() { return count("SELECT COUNT(*) AS n FROM sale_prints"); }
  QString receiptPaper() {
    go("/sale/" + saleId + "/receipt");
    auto* screen = app->findChild<ReceiptScreen*>();
    return screen ? screen->paper()->plainText() : QString();
  }
  QString saleId;
};

}  // namespace

// With no printer saved the overlay counts the copy as the receipt screen does: the receipt
// then shows DUPLICATE, and the next print says so.
TEST_F(CompletionPrint, WithoutAPrinterTheCopyCountsAsOnTheReceiptScreen) {
  smallShop();
  complete();
  tap("salePrint");
  ASSERT_TRUE(waitUntil([&] { return snackText() == "No printer set up yet."; }));
  EXPECT_EQ(copies(), 1);
  tap("saleDone");
  EXPECT_TRUE(receiptPaper().contains("\nDUPLICATE\n"));
}

// Print, then Done before the printer answers: the paper came out, so the copy counts, and
// the receipt screen's next print is a DUPLICATE, not a second ORIGINAL.
TEST_F(CompletionPrint, ACopyCountsWhenDoneClosesTheOverlayBeforeThePrinterAnswers) {
  smallShop();
  saveWinPrinter(WinPrinter{WinPrinterKind::serial, "ttyUSB0", "ttyUSB0 (USB cable)", 9600});
  auto answer = std::make_shared<QPromise<SerialWriteResult>>();
  QList<QByteArray> sent;
  PrintTransports t = systemPrintTransports();
  t.writeSerial = [answer, &sent](const QString&, const QByteArray& bytes, int) {
    sent << bytes;
    if (sent.size() > 1) {
      SerialWriteResult r;
      r.baud = 9600;
      r.written = bytes.size();
      return QtFuture::makeReadyFuture(r);
    }
    answer->start();
    return answer->future();
  };
  setPrintTransports(t);
  complete();
  tap("salePrint");
  EXPECT_EQ(copies(), 0);
  tap("saleDone");
  EXPECT_EQ(app->router().location(), "/home");
  SerialWriteResult r;
  r.baud = 9600;
  r.written = 10;
  answer->addResult(r);
  answer->finish();
  ASSERT_TRUE(waitUntil([&] { return copies() == 1; }, 60000));
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].contains("*** ORIGINAL ***"));
  EXPECT_TRUE(receiptPaper().contains("\nDUPLICATE\n"));
  tap("receiptPrint");
  ASSERT_TRUE(waitUntil([&] { return sent.size() == 2; }));
  EXPECT_TRUE(sent[1].contains("*** DUPLICATE ***"));
}

// The lasting "Set up" bar sits above the overlay's buttons, in each language at both sizes,
// and the overlay lays out whole; shots to look at.
TEST_F(CompletionPrint, TheSetUpBarLeavesShareAndPrintInReach) {
  smallShop();
  for (const AppLanguage language : {AppLanguage::english, AppLanguage::urdu, AppLanguage::romanUrdu}) {
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
      const QString at = QString("%1-%2x%3").arg(language.code()).arg(size.width()).arg(size.height());
      app.reset();
      settle();
      localStore().execute("DELETE FROM users WHERE id = 'u1'");
      setLanguage(language);
      complete(size);
      tap("salePrint");
      ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); })) << at.toStdString();
      auto* host = ui::SnackBarHost::instance();
      const int barBottom = host->mapTo(app.get(), QPoint(0, host->height())).y();
      for (const char* name : {"saleShare", "salePrint", "saleDone"}) {
        QWidget* b = shown(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_LE(barBottom, b->mapTo(app.get(), QPoint(0, 0)).y()) << at.toStdString() << " " << name;
      }
      const QStringList problems = zanvo::testing::layoutProblems(app.get());
      EXPECT_TRUE(problems.isEmpty()) << at.toStdString() << ":\n" << problems.join("\n").toStdString();
      app->grab().save(zanvo::test::screenshotDir() + "/sale-complete-setup-bar-" + at + ".png");
      tap("saleDone");
    }
  }
}
