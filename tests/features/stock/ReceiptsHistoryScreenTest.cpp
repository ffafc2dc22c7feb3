// The receipts history in the running program.
#include "features/stock/ReceiptsHistoryScreen.h"
#include "features/stock/StockScreenFixture.h"
#include "i18n/Strings.h"

#include <QPushButton>
#include <QToolButton>

using namespace zanvo;
using namespace zanvo::features::stock;
using namespace zanvo::test;

namespace {
// Checks the receipts history and a receipt's slip against rows written straight into the local
// store. Seeding puts vendors in ahead of the receipts that point to them; the program is then
// started and moved by the router, and screen() finds the history among its widgets. One test also
// adds a receipt while the history is open, to see the list follow the store.
class ReceiptsHistoryTest : public StockScreenTest {
protected:
  ReceiptsHistoryScreen* screen() const { return app->findChild<ReceiptsHistoryScreen*>(); }
  // An empty QVariant means no value: invoice defaults to it, and r3 below passes it as the
  // vendor.
  static void receipt(const QString& id, int number, const QString& at, const QString& status = "paid",
                      double total = 1500, QVariant vendor = "ven1", QVariant invoice = {}) {
    insert("stock_receipts", {{"id", id}, {"shop_id", "shop1"}, {"vendor_id", vendor}, {"receipt_number", number},
                              {"received_at", at}, {"payment_status", status}, {"total_cost", total},
                              {"invoice_number", invoice}});
  }
  // Covers the three payment states, a total with a fraction, a receipt without a vendor and one
  // with an invoice number.
  void some() {
    insert("vendors", {{"id", "ven1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}});
    insert("vendors", {{"id", "ven2"}, {"shop_id", "shop1"}, {"name", "Bilal & Sons"}});
    receipt("r1", 1, "2024-05-06T20:30:00.000Z", "paid", 12500, "ven1", "INV-2291");
    receipt("r2", 2, "2024-05-08T06:10:00.000Z", "partial", 1250.6, "ven2");
    receipt("r3", 3, "2024-05-09T11:45:00.000Z", "unpaid", 800, {});
  }
};
}  // namespace

TEST_F(ReceiptsHistoryTest, TheNewestHundredShowAndACardOpensItsSlip) {
  insert("vendors", {{"id", "ven1"}, {"shop_id", "shop1"}, {"name", "Ali Traders"}});
  // One receipt a minute: r0 is number 1 at 10:00 and r100 is number 101 at 11:40. With a limit of
  // 100, newest first, the list runs from 101 down to 2 and drops number 1.
  for (int i = 0; i < 101; ++i)
    receipt(QString("r%1").arg(i), i + 1, isoTimestamp(utc("2024-05-01T10:00:00Z").addSecs(i * 60)));
  start();
  go("/stock");
  app->router().push("/stock/receipts");
  settle();
  auto* s = screen();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->shownRows().size(), 100u);
  EXPECT_EQ(s->shownRows().front().receiptNumber, 101);
  EXPECT_EQ(s->shownRows().back().receiptNumber, 2);
  // Each vendor is Ali Traders and many numbers contain a 1, yet the two words together find
  // nothing: they are not matched separately.
  s->setSearch("Ali 1");  // nothing matches
  EXPECT_EQ(s->shown(), ReceiptsHistoryScreen::Shown::noResults);
  EXPECT_EQ(s->noResultsText(), "No results for \"Ali 1\"");
  s->setSearch("");
  // A receipt recorded meanwhile shows without any action.
  receipt("late", 500, "2024-06-01T10:00:00.000Z");
  settle();
  EXPECT_EQ(s->shownRows().front().id, "late");
  s->openReceipt(0);
  settle();
  EXPECT_EQ(app->router().location(), "/vendors/receipt/late");
  EXPECT_EQ(app->router().stack().size(), 1u);  // the slip replaced the history
}

TEST_F(ReceiptsHistoryTest, NoReceiptsShowsTheEmptyViewAndBackGoesToVendors) {
  start();
  go("/stock");
  // Pushed on top of /stock, yet Back must lead to /vendors rather than to the page beneath.
  app->router().push("/stock/receipts");
  settle();
  auto* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->shown(), ReceiptsHistoryScreen::Shown::empty);
  auto* back = s->findChild<QToolButton*>("pageBack");
  ASSERT_NE(back, nullptr);
  back->click();
  settle();
  EXPECT_EQ(app->router().location(), "/vendors");
}

TEST_F(ReceiptsHistoryTest, LayoutInEveryLanguage) {
  // Gives six shots, three languages at two window sizes; some() runs again for each language
  // because each starts on a fresh store.
  sweep("receipts-history", [this] { some(); }, "/stock/receipts");
}

// Printing a slip with no printer saved offers "Set up" until it is used, as a receipt does.
TEST_F(ReceiptsHistoryTest, ASlipPrintedWithNoPrinterOffersSetUpUntilItIsUsed) {
  some();
  start();
  go("/vendors/receipt/r1");
  settle();
  auto* print = find<QPushButton>("slipPrint");
  ASSERT_NE(print, nullptr);
  QTest::mouseClick(print, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return snackText() == "No printer set up yet."; }));
  // Moves the test's clock on a minute without really waiting; the message must outlast it so that
  // its action can still be clicked.
  clock.advanceMs(60000);
  settle();
  EXPECT_EQ(snackText(), "No printer set up yet.");
  auto* action = find<QPushButton>("snackAction");
  ASSERT_NE(action, nullptr);
  QTest::mouseClick(action, Qt::LeftButton);
  settle();
  EXPECT_EQ(app->router().location(), "/settings/printer");
}
