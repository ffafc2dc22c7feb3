// Checkout driven through the real root view over a real database: udhari with the customer
// picker and the amount sheet, the sale-complete overlay and where it leads, a whole sale made
// with the keyboard alone, and refusals that write nothing and keep the cart.
#include "features/checkout/SaleCompleteOverlay.h"
#include "features/checkout/UdhariAmountSheet.h"
#include "features/counter/CounterFixture.h"
#include "features/counter/ProductBrowser.h"
#include "i18n/Strings.h"
#include "support/DiskFullVfs.h"
#include "support/gui/LayoutCheck.h"
#include "ui/widgets/CustomerPickerSheet.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ScanCapture.h"
#include "ui/widgets/Tappable.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

class CheckoutTest : public CounterTest {
protected:
  // A cart of one rice 5 kg (1,650) and two milk (440): total 2,090.
  void cartAndCheckout(const QString& role = "owner", QSize size = {1280, 800}) {
    smallShop();
    addCustomer("c1", "Bashir Ahmed", "03001234567", 10000);
    start(role, size);
    go("/sale/new");
    ASSERT_NE(saleScreen(), nullptr);
    saleScreen()->addScannedBarcode("8964000123457");
    saleScreen()->addScannedBarcode("8964000999990");
    saleScreen()->addScannedBarcode("8964000999990");
    settle();
    ASSERT_EQ(cartState().total(), 2090);
    saleScreen()->openCheckout();
    settle();
    ASSERT_EQ(app->router().location(), "/sale/checkout");
    ASSERT_NE(checkoutScreen(), nullptr);
  }
  void tap(const QString& name) {
    auto* w = app->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
    settle();
  }
  ui::CustomerPickerSheet* picker() const { return app->findChild<ui::CustomerPickerSheet*>(); }
  static qint64 count(const QString& sql) { return localStore().get(sql).integer("n"); }
};

}  // namespace

// On an Urdu screen the due figure stands under its label at the reading start, not in the
// middle of the row beside Confirm.
TEST_F(CheckoutTest, UrduUdhariSheetKeepsTheDueUnderItsLabel) {
  setLanguage(AppLanguage::urdu);
  cartAndCheckout();
  tap("method_udhari");
  ASSERT_NE(picker(), nullptr);
  picker()->pick(picker()->rows()[0].customer);
  settle();
  auto* sheet = app->findChild<UdhariAmountSheet*>();
  ASSERT_NE(sheet, nullptr);
  tap("presetHalf");
  for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
    app->resize(size);
    settle();
    EXPECT_EQ(zanvo::testing::layoutProblems(app.get()), QStringList()) << size.width();
    EXPECT_TRUE(zanvo::testing::inkInRightHalf(sheet->findChild<QLabel*>("udhariDue"))) << size.width();
  }
}

// The order summary's Urdu "Total" sits at the card's inner edge, the swash of its first letter
// reaching past the text's advance: the label keeps room for it, so no ink touches its sides
// (where the label clips it).
TEST_F(CheckoutTest, UrduTotalInTheSummaryCardIsWhole) {
  setLanguage(AppLanguage::urdu);
  cartAndCheckout();
  auto* summary = app->findChild<QWidget*>("orderSummary");
  ASSERT_NE(summary, nullptr);
  QLabel* total = nullptr;
  for (auto* l : summary->findChildren<QLabel*>())
    if (l->isVisible() && l->text() == t().common.total) total = l;
  ASSERT_NE(total, nullptr);
  for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
    app->resize(size);
    settle();
    const QImage img = total->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int inkAtSide = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x : {0, img.width() - 1}) inkAtSide += qAlpha(img.pixel(x, y)) > 64;
    EXPECT_EQ(inkAtSide, 0) << size.width() << ": the label clips its ink";
    const QStringList problems = zanvo::testing::layoutProblems(summary);
    EXPECT_FALSE(problems.join("\n").contains("ink cut")) << size.width() << ": " << problems.join("; ").toStdString();
  }
}

TEST_F(CheckoutTest, UdhariHalfWritesHalfPaidAndASaleDebit) {
  cartAndCheckout();
  tap("method_udhari");
  ASSERT_NE(picker(), nullptr);  // no customer yet: the picker opens
  ASSERT_EQ(picker()->rows().size(), 1u);
  picker()->pick(picker()->rows()[0].customer);
  settle();
  auto* sheet = app->findChild<UdhariAmountSheet*>();
  ASSERT_NE(sheet, nullptr);  // the amount sheet follows
  tap("presetHalf");
  EXPECT_EQ(sheet->findChild<QLabel*>("udhariDue")->text(), "Rs 1,045");
  tap("udhariConfirm");
  EXPECT_EQ(checkoutScreen()->paidNow(), 1045);
  EXPECT_EQ(app->findChild<UdhariSummaryBar*>()->text(), "Udhari: Rs 1,045  ·  Paid: Rs 1,045");
  tap("checkoutComplete");
  auto* overlay = app->findChild<SaleCompleteOverlay*>();
  ASSERT_NE(overlay, nullptr);
  const Row sale = localStore().get("SELECT * FROM sales");
  EXPECT_EQ(sale.text("payment_method"), "udhari");
  EXPECT_DOUBLE_EQ(sale.real("total_amount"), 2090);
  EXPECT_DOUBLE_EQ(sale.real("amount_paid"), 1045);
  EXPECT_EQ(sale.text("customer_id"), "c1");
  const Row debit = localStore().get("SELECT * FROM credit_transactions");
  EXPECT_EQ(debit.text("transaction_type"), "debit");
  EXPECT_DOUBLE_EQ(debit.real("amount"), 1045);
  EXPECT_EQ(debit.text("description"), "Sale #" + QString::number(sale.integer("receipt_number")));
  EXPECT_TRUE(cartState().isEmpty());
  // The checkout stays under the overlay; Done goes home.
  EXPECT_EQ(app->router().location(), "/sale/checkout");
  EXPECT_EQ(overlay->findChild<QLabel*>("saleCompleteTotal")->text(), "Rs 2,090");
  tap("saleDone");
  EXPECT_EQ(app->router().location(), "/home");
}

TEST_F(CheckoutTest, DoneTakesASalespersonBackToTheCounter) {
  cartAndCheckout("salesperson");
  tap("checkoutComplete");
  ASSERT_NE(app->findChild<SaleCompleteOverlay*>(), nullptr);
  tap("saleDone");
  EXPECT_EQ(app->router().location(), "/sale/new");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sales WHERE payment_method = 'cash'"), 1);
}

TEST_F(CheckoutTest, ShareCopiesTheTextAndSaysSo) {
  cartAndCheckout();
  tap("checkoutComplete");
  tap("saleShare");
  const qint64 n = localStore().get("SELECT receipt_number FROM sales").integer("receipt_number");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Receipt #" + QString::number(n) + "\nTotal: Rs 2,090");
  EXPECT_EQ(snackText(), "Copied. Paste it in WhatsApp or a message to share.");
  EXPECT_NE(app->findChild<SaleCompleteOverlay*>(), nullptr);  // still open
}

TEST_F(CheckoutTest, AWholeSaleWithTheKeyboardAlone) {
  smallShop();
  start();
  go("/sale/new");
  // Scanner burst, then the search: F2, a word, Down into the grid, Enter adds.
  saleScreen()->scanCapture()->setFocus();
  typeKeys("8964000123457", 5);
  pressKey(Qt::Key_Return);
  clock.advanceMs(500);
  pressKey(Qt::Key_F2);
  EXPECT_EQ(QApplication::focusWidget(), saleScreen()->browser()->searchField());
  typeKeys("oil", 300);
  settle();
  pressKey(Qt::Key_Down);
  pressKey(Qt::Key_Return);
  ASSERT_EQ(cartState().items.size(), 2u);
  // The grid keeps the focus; * types the last line's quantity.
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(saleScreen()->browser()->grid()));
  typeKeys("*", 500);
  auto* field = app->findChild<QLineEdit*>("quantityField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), field);
  typeKeys("2", 300);
  pressKey(Qt::Key_Return);
  EXPECT_EQ(cartState().items[1].quantity, 2);
  // F12 opens checkout; 2 chooses card; Ctrl+Enter completes; Enter is Done.
  pressKey(Qt::Key_F12);
  ASSERT_EQ(app->router().location(), "/sale/checkout");
  pressKey(Qt::Key_2);
  EXPECT_EQ(checkoutScreen()->method(), "card");
  pressKey(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_NE(app->findChild<SaleCompleteOverlay*>(), nullptr);
  pressKey(Qt::Key_Return);
  EXPECT_EQ(app->router().location(), "/home");
  const Row sale = localStore().get("SELECT * FROM sales");
  EXPECT_EQ(sale.text("payment_method"), "card");
  EXPECT_DOUBLE_EQ(sale.real("total_amount"), 1650 + 2 * 560);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sale_items"), 2);
}

TEST_F(CheckoutTest, UdhariWithoutACustomerIsRefusedInWords) {
  cartAndCheckout();
  tap("method_udhari");
  ASSERT_NE(picker(), nullptr);
  pressKey(Qt::Key_Escape);  // the picker closes with nobody
  EXPECT_EQ(picker(), nullptr);
  EXPECT_EQ(app->router().location(), "/sale/checkout");
  EXPECT_EQ(app->findChild<QLabel*>("customerHint")->text(), "Required for udhari");
  tap("checkoutComplete");
  EXPECT_EQ(app->findChild<QLabel*>("checkoutErrorText")->text(), "Udhari payment requires a customer.");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sales"), 0);
  EXPECT_EQ(cartState().itemCount(), 2);
}

TEST_F(CheckoutTest, PaidAboveTheBillIsRefusedAndNothingIsWritten) {
  cartAndCheckout();
  tap("method_udhari");
  picker()->pick(picker()->rows()[0].customer);
  settle();
  auto* sheet = app->findChild<UdhariAmountSheet*>();
  ASSERT_NE(sheet, nullptr);
  for (const char* k : {"2", "0", "9", "0"}) sheet->press(k);
  EXPECT_EQ(sheet->paidNow(), 2090);
  // Typing past the bill is capped at the bill.
  sheet->press("5");
  EXPECT_EQ(sheet->entry().text, "2090");
  sheet->confirm();
  settle();
  // A discount given afterwards leaves more paid than the bill.
  cart().setDiscount(100);
  settle();
  tap("checkoutComplete");
  EXPECT_EQ(app->findChild<QLabel*>("checkoutErrorText")->text(), "The amount paid cannot be more than the bill (Rs 1,990).");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sales"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM credit_transactions"), 0);
  EXPECT_EQ(cartState().itemCount(), 2);
  EXPECT_TRUE(app->findChild<QPushButton*>("checkoutComplete")->isEnabled());
}

TEST_F(CheckoutTest, StockThatRanShortIsShownAndTheCartStays) {
  cartAndCheckout();
  localStore().execute("UPDATE product_variants SET stock_quantity = 1 WHERE id = 'v-milk'");
  tap("checkoutComplete");
  EXPECT_EQ(app->findChild<QLabel*>("checkoutErrorText")->text(),
            "Only 1 of Fresh Milk (1 L) in stock. Receive stock first.");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sales"), 0);
  EXPECT_EQ(cartState().itemCount(), 2);
  EXPECT_EQ(app->findChild<SaleCompleteOverlay*>(), nullptr);
}

namespace {
// The disk layer goes in before the fixture opens the store.
class CheckoutDiskTest : public CheckoutTest {
protected:
  CheckoutDiskTest() { DiskFull::install(); }
};
}  // namespace

TEST_F(CheckoutDiskTest, AFullDiskIsNamedAndTheSaleGoesThroughOnceThereIsRoom) {
  cartAndCheckout();
  {
    DiskFull full;
    tap("checkoutComplete");
  }
  EXPECT_EQ(app->findChild<QLabel*>("checkoutErrorText")->text(),
            "The disk is full, so nothing was saved. Free some space on this computer and try again.");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sales"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sale_items"), 0);
  EXPECT_EQ(cartState().itemCount(), 2);
  EXPECT_EQ(app->findChild<SaleCompleteOverlay*>(), nullptr);
  // With room again the same cart sells, once.
  tap("checkoutComplete");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM sales"), 1);
  EXPECT_NE(app->findChild<SaleCompleteOverlay*>(), nullptr);
}

TEST_F(CheckoutTest, RoundDownAndDiscountChips) {
  cartAndCheckout();
  // 2,090 has nothing to round; one more oil makes 2,650: still nothing; add 5 milk: 3,750.
  saleScreen();
  auto* chip = app->findChild<QPushButton*>("chhootChip");
  EXPECT_EQ(chip, nullptr);
  cart().setDiscount(5.5);
  settle();
  chip = app->findChild<QPushButton*>("chhootChip");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->text(), "Round down: Rs 2,085 → Rs 2,080");
  QTest::mouseClick(chip, Qt::LeftButton);
  settle();
  EXPECT_EQ(cartState().total(), 2080);
  EXPECT_EQ(app->findChild<QLabel*>("summaryTotal")->text(), "Rs 2,080");
  auto* discount = app->findChild<QPushButton*>("discountChip");
  ASSERT_NE(discount, nullptr);
  EXPECT_EQ(discount->text(), "Remove discount");
}

TEST_F(CheckoutTest, CheckoutLaysOutInOneColumnBelow840) {
  cartAndCheckout("owner", {839, 700});
  EXPECT_FALSE(checkoutScreen()->wideLayout());
  app->resize(840, 700);
  settle();
  EXPECT_TRUE(checkoutScreen()->wideLayout());
}

// ----- the customer picker -----

TEST_F(CheckoutTest, PickerQuickAddWithASavedPhoneReturnsThatCustomer) {
  cartAndCheckout();
  checkoutScreen()->pickCustomer();
  settle();
  ASSERT_NE(picker(), nullptr);
  picker()->searchField()->setText("Naveed");
  settle();
  ASSERT_TRUE(picker()->quickAddShown());
  picker()->expandQuickAdd();
  settle();
  auto* phone = app->findChild<QLineEdit*>("quickPhone");
  ASSERT_NE(phone, nullptr);
  EXPECT_EQ(phone->text(), "+92");
  // "+92" alone is refused with the mobile-number message, nothing written.
  tap("quickAddSave");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customers"), 1);
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(picker()->form().phoneError(), "A mobile number is 11 digits, like 03001234567");
  bool shown = false;
  for (auto* l : picker()->findChildren<QLabel*>())
    if (l->isVisible() && l->text() == "A mobile number is 11 digits, like 03001234567") shown = true;
  EXPECT_TRUE(shown);
  // The number of a saved customer, written another way: that customer comes back.
  phone->setText("+92 300 1234567");
  tap("quickAddSave");
  EXPECT_EQ(picker(), nullptr);
  ASSERT_TRUE(checkoutScreen()->customer().has_value());
  EXPECT_EQ(checkoutScreen()->customer()->id, "c1");
  EXPECT_EQ(snackText(), "This number is already saved for Bashir Ahmed.");
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM customers"), 1);
}

TEST_F(CheckoutTest, PickerQuickAddFollowsPlainNamesOnly) {
  addCustomer("c2", "Rashid Khan", "03211234567", 0, "shop", "Basra Kiryana", "2025-02-01T00:00:00Z");
  cartAndCheckout();
  checkoutScreen()->pickCustomer();
  settle();
  ASSERT_NE(picker(), nullptr);
  struct Case {
    const char* search;
    bool quickAdd;
  };
  const Case cases[] = {
      {"BASHIR AHMED", false},               // a listed name in capitals
      {"  bashir ahmed  ", false},            // blanks around it
      {"Basra Kiryana (Rashid Khan)", true},  // a shop's display name does not count
      {"Rashid Khan", false},
      {"   ", false},
      {"Naveed", true},
  };
  for (const Case& k : cases) {
    picker()->searchField()->setText(k.search);
    settle();
    EXPECT_EQ(picker()->quickAddShown(), k.quickAdd) << k.search;
    EXPECT_EQ(app->findChild<QWidget*>("quickAdd")->isVisible(), k.quickAdd) << k.search;
  }
}

TEST_F(CheckoutTest, PickerAddsANewCustomerAndPicksIt) {
  cartAndCheckout();
  tap("method_udhari");
  ASSERT_NE(picker(), nullptr);
  picker()->searchField()->setText("Naveed Akhtar");
  settle();
  picker()->expandQuickAdd();
  settle();
  app->findChild<QLineEdit*>("quickPhone")->setText("0333-7654321");
  app->findChild<QLineEdit*>("quickLimit")->setText("1.2.3");
  tap("quickAddSave");
  ASSERT_TRUE(checkoutScreen()->customer().has_value());
  EXPECT_EQ(checkoutScreen()->customer()->name, "Naveed Akhtar");
  const Row row = localStore().get("SELECT * FROM customers WHERE name = 'Naveed Akhtar'");
  EXPECT_EQ(row.text("phone"), "03337654321");
  EXPECT_DOUBLE_EQ(row.real("credit_limit"), 5000);
  // Udhari goes on to the amount sheet.
  EXPECT_NE(app->findChild<UdhariAmountSheet*>(), nullptr);
}

// ----- the order summary -----

namespace {

// "Rs 1,445" -> 1445.
double shownAmount(const QString& text) {
  QString digits;
  for (QChar ch : text)
    if (ch.isDigit() || ch == QLatin1Char('-')) digits += ch;
  return digits.toDouble();
}

class CheckoutSummaryTest : public CheckoutTest, public ::testing::WithParamInterface<AppLanguage> {};

}  // namespace

// A deal's price is in the subtotal, so its line is listed: the rows add up to the subtotal shown,
// and the summary lays out in each language.
TEST_P(CheckoutSummaryTest, DealLinesAreListedAndTheRowsAddUpToTheSubtotal) {
  setLanguage(GetParam());
  smallShop();
  start();
  go("/sale/new");
  ASSERT_NE(saleScreen(), nullptr);
  saleScreen()->addScannedBarcode("8964000123457");  // rice 5 kg, 1,650
  saleScreen()->addScannedBarcode("8964000999990");  // milk, 220
  cart().addDeal(Deal{"d1", "Chai deal", 475, 2}, {DealComponent{"v-milk", "Fresh Milk", QString("1 L"), 220, 2},
                                                    DealComponent{"v-rice1", "Basmati Rice", QString("1 kg"), 350, 1}});
  cart().addDeal(Deal{"d1", "Chai deal", 475, 2}, {DealComponent{"v-milk", "Fresh Milk", QString("1 L"), 220, 2},
                                                    DealComponent{"v-rice1", "Basmati Rice", QString("1 kg"), 350, 1}});
  settle();
  ASSERT_EQ(cartState().subtotal(), 1650 + 220 + 950);
  saleScreen()->openCheckout();
  settle();
  ASSERT_NE(checkoutScreen(), nullptr);

  const auto deals = app->findChildren<ui::ElidedLabel*>("summaryDeal");
  ASSERT_EQ(deals.size(), 1);
  EXPECT_EQ(deals[0]->fullText(), "Chai deal");
  double listed = 0;
  for (auto* l : app->findChildren<QLabel*>("summaryLineAmount")) listed += shownAmount(l->text());
  const auto dealAmounts = app->findChildren<QLabel*>("summaryDealAmount");
  ASSERT_EQ(dealAmounts.size(), 1);
  EXPECT_EQ(shownAmount(dealAmounts[0]->text()), 950);
  listed += shownAmount(dealAmounts[0]->text());
  EXPECT_EQ(listed, shownAmount(app->findChild<QLabel*>("summarySubtotal")->text()));
  EXPECT_EQ(listed, 2820);

  for (QSize size : {QSize(1280, 800), QSize(800, 600)}) {
    app->resize(size);
    settle();
    EXPECT_EQ(zanvo::testing::layoutProblems(app.get()), QStringList()) << size.width();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, CheckoutSummaryTest,
                         ::testing::Values(AppLanguage::english, AppLanguage::urdu, AppLanguage::romanUrdu));
