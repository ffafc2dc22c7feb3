// The receipt screen over a real store: the paper says ORIGINAL until a copy is printed, every
// print is counted whatever the printer answered, so the next copy prints DUPLICATE with its
// reprint number; the way on depends on the sale and the role; an unknown sale waits with a
// back arrow only. Screenshots at both paper widths, light and dark.
#include "data/printing/PrintTransports.h"
#include "support/TestUtil.h"
#include "data/printing/PrinterPreferences.h"
#include "data/saleshistory/SaleDetailQueries.h"
#include "features/saleshistory/SalesFixture.h"
#include "ui/widgets/IconTextButton.h"
#include "ui/widgets/ReceiptPaperView.h"
#include "ui/widgets/ShareReceiptDialog.h"

#include <QClipboard>
#include <QPromise>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

class ReceiptTest : public SalesTest {
protected:
  void SetUp() override {
    SalesTest::SetUp();
    PrintTransports t = systemPrintTransports();
    t.writeSerial = [this](const QString&, const QByteArray& bytes, int baud) {
      sent << bytes;
      SerialWriteResult r;
      r.baud = baud;
      r.written = bytes.size();
      return QtFuture::makeReadyFuture(r);
    };
    setPrintTransports(t);
  }
  void TearDown() override {
    setPrintTransports(systemPrintTransports());
    SalesTest::TearDown();
  }
  QString paperText() const { return screen<ReceiptScreen>()->paper()->plainText(); }
  int printCount() { return localStore().get("SELECT COUNT(*) AS n FROM sale_prints WHERE sale_id = 's1'").integer("n"); }
  QList<QByteArray> sent;
};

}  // namespace

TEST_F(ReceiptTest, OriginalThenEveryPrintCountsAndTheNextCopyIsADuplicate) {
  soapSale();
  start("owner");
  go("/sale/s1/receipt");
  ASSERT_NE(screen<ReceiptScreen>(), nullptr);
  EXPECT_TRUE(paperText().contains("\nORIGINAL\n"));
  EXPECT_TRUE(paperText().contains("3 \u00d7 Rs 100 | Rs 300"));
  EXPECT_FALSE(find<QLabel>("receiptPrintedHint")->isVisible());
  EXPECT_EQ(find<ui::IconTextButton>("receiptNext")->content(), "New Sale");

  // No printer yet: the snack bar says so, and the copy still counts.
  find<QPushButton>("receiptPrint")->click();
  settle();
  EXPECT_EQ(snackText(), "No printer set up yet.");
  EXPECT_EQ(printCount(), 1);
  EXPECT_TRUE(paperText().contains("\nDUPLICATE\n"));
  ASSERT_TRUE(find<QLabel>("receiptPrintedHint")->isVisible());
  EXPECT_EQ(find<QLabel>("receiptPrintedHint")->text(), "Printed 1\u00d7 \u00b7 next copy prints DUPLICATE");

  // With a printer the copy goes out as the second one.
  saveWinPrinter(WinPrinter{WinPrinterKind::serial, "ttyUSB0", "ttyUSB0 (USB cable)", 9600});
  find<QPushButton>("receiptPrint")->click();
  settle();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].contains("DUPLICATE"));
  EXPECT_TRUE(sent[0].contains("Reprint #"));
  EXPECT_TRUE(sent[0].contains("Receipt #"));
  EXPECT_EQ(printCount(), 2);
  EXPECT_EQ(find<QLabel>("receiptPrintedHint")->text(), "Printed 2\u00d7 \u00b7 next copy prints DUPLICATE");
}

// The cashier taps Print and goes on to the next sale before the printer has answered: the copy
// is counted all the same, so the next print of that sale says DUPLICATE.
TEST_F(ReceiptTest, ACopyCountsWhenTheCashierLeavesBeforeThePrinterAnswers) {
  soapSale();
  saveWinPrinter(WinPrinter{WinPrinterKind::serial, "ttyUSB0", "ttyUSB0 (USB cable)", 9600});
  auto answer = std::make_shared<QPromise<SerialWriteResult>>();
  PrintTransports t = systemPrintTransports();
  t.writeSerial = [answer](const QString&, const QByteArray&, int) {
    answer->start();
    return answer->future();
  };
  setPrintTransports(t);
  start("owner");
  go("/sale/s1/receipt");
  find<QPushButton>("receiptPrint")->click();
  settle();
  EXPECT_EQ(printCount(), 0);
  find<QPushButton>("receiptNext")->click();  // New Sale
  settle();
  ASSERT_EQ(screen<ReceiptScreen>(), nullptr);
  SerialWriteResult r;
  r.baud = 9600;
  r.written = 10;
  answer->addResult(r);
  answer->finish();
  ASSERT_TRUE(waitUntil([&] { return printCount() == 1; }, 60000));
  go("/sale/s1/receipt");
  EXPECT_TRUE(paperText().contains("\nDUPLICATE\n"));
}

// The bars of a print: the failure stays 6 s; the one offering "Set up" stays until it is used.
TEST_F(ReceiptTest, PrintBarsLastSixSecondsAndTheSetUpBarStays) {
  soapSale();
  start("owner");
  go("/sale/s1/receipt");
  find<QPushButton>("receiptPrint")->click();
  settle();
  ASSERT_EQ(snackText(), "No printer set up yet.");
  // Above the bottom panel, so Print and New Sale stay in reach.
  auto* panel = find<QWidget>("receiptPanel");
  auto* host = ui::SnackBarHost::instance();
  ASSERT_TRUE(panel && host);
  EXPECT_LE(host->mapTo(app.get(), QPoint(0, host->height())).y(), panel->mapTo(app.get(), QPoint(0, 0)).y());
  clock.advanceMs(60000);
  settle();
  EXPECT_EQ(snackText(), "No printer set up yet.");
  auto* action = find<QPushButton>("snackAction");
  ASSERT_NE(action, nullptr);
  action->click();
  settle();
  EXPECT_EQ(app->router().location(), "/settings/printer");

  PrintTransports t = systemPrintTransports();
  t.writeSerial = [](const QString&, const QByteArray&, int baud) {
    SerialWriteResult r;
    r.outcome = SerialOutcome::busy;
    r.baud = baud;
    return QtFuture::makeReadyFuture(r);
  };
  setPrintTransports(t);
  saveWinPrinter(WinPrinter{WinPrinterKind::serial, "ttyUSB0", "ttyUSB0 (USB cable)", 9600});
  go("/sale/s1/receipt");
  find<QPushButton>("receiptPrint")->click();
  settle();
  const QString failure = snackText();
  ASSERT_TRUE(failure.contains("busy")) << failure.toStdString();
  clock.advanceMs(5000);
  settle();
  EXPECT_EQ(snackText(), failure);
  clock.advanceMs(1500);
  settle();
  EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(ReceiptTest, TheWayOnFollowsTheSaleAndTheRole) {
  soapSale();
  addSale({.id = "r1", .receipt = 42, .subtotal = 100, .total = 90, .soldAt = nowText(), .isReturn = true,
           .originalSaleId = "s1", .reason = "damaged"});
  addPieces("r1", "ri1", "Dettol Soap", 1, 100);
  struct Case {
    const char* role;
    const char* sale;
    QString next;  // empty: no button
  };
  const Case cases[] = {{"owner", "s1", "New Sale"}, {"salesperson", "s1", "New Sale"}, {"accountant", "s1", ""},
                        {"accountant", "r1", "Done"}};
  for (const auto& c : cases) {
    restart(c.role);
    go(QString("/sale/%1/receipt").arg(c.sale));
    auto* next = find<ui::IconTextButton>("receiptNext");
    ASSERT_NE(next, nullptr) << c.role;
    EXPECT_EQ(next->isVisible() ? next->content() : QString(), c.next) << c.role << " " << c.sale;
  }
  EXPECT_TRUE(paperText().contains("Refund # | 42"));
  EXPECT_TRUE(paperText().contains("Refund of Sale # | 41"));
  EXPECT_TRUE(paperText().contains("TOTAL | -Rs 90"));
  find<QPushButton>("receiptNext")->click();
  settle();
  EXPECT_EQ(app->router().location(), "/sales");
}

TEST_F(ReceiptTest, AnUnknownSaleWaitsWithOnlyABackArrow) {
  start("owner");
  go("/sale/nope/receipt");
  EXPECT_FALSE(find<QToolButton>("receiptPrintAction")->isVisible());
  EXPECT_FALSE(find<QWidget>("receiptPanel")->isVisible());
  find<QToolButton>("receiptLead")->click();
  settle();
  EXPECT_EQ(app->router().location(), "/sales");
}

TEST_F(ReceiptTest, ShareOffersTheTextToCopy) {
  soapSale();
  start("owner");
  go("/sale/s1/receipt");
  find<QPushButton>("receiptShare")->click();
  settle();
  auto* dialog = find<ui::ShareReceiptDialog>("shareReceiptDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->text().startsWith("Karachi Kiryana\n"));
  dialog->findChild<QPushButton*>("shareCopy")->click();
  settle();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("Dettol Soap\n  3 \u00d7 Rs 100   Rs 300\n"));
}

TEST_F(ReceiptTest, Screenshots) {
  addSale({.id = "s1", .receipt = 1042, .subtotal = 1990, .discount = 10, .total = 1980, .method = "udhari",
           .soldAt = nowText(), .paid = 300});
  insert("sale_deals", {{"id", "d1"}, {"shop_id", "shop1"}, {"sale_id", "s1"}, {"deal_name_snapshot", "Family Pack"},
                        {"quantity", 1}, {"unit_price", 450}, {"line_total", 450}});
  addPieces("s1", "i1", "Coke", 2, 150, "d1");
  addPieces("s1", "i2", "Lays Masala", 1, 250, "d1");
  insert("products", {{"id", "p-sugar"}, {"shop_id", "shop1"}, {"name", "Loose Sugar"}, {"is_weighed", 1},
                      {"weighed_unit", "kg"}, {"is_active", 1}});
  addGrams("s1", "i3", "p-sugar", "Loose Sugar", 1250, 160, 200);
  addPieces("s1", "i4", "Surf Excel Washing Powder", 2, 310);
  for (const auto& [paper, mode, name] :
       {std::tuple{ThermalPaper::mm58, "light", "receipt-58mm-light"}, std::tuple{ThermalPaper::mm80, "light", "receipt-80mm-light"},
        std::tuple{ThermalPaper::mm58, "dark", "receipt-58mm-dark"}, std::tuple{ThermalPaper::mm80, "dark", "receipt-80mm-dark"}}) {
    saveWinPaper(paper);
    restart("owner", {1280, 800}, QString(mode) == "dark" ? ui::ThemeMode::dark : ui::ThemeMode::light);
    go("/sale/s1/receipt");
    shot(name);
  }
  for (const auto& [lang, name] : {std::pair{AppLanguage::urdu, "receipt-ur"}, std::pair{AppLanguage::romanUrdu, "receipt-ur_Latn"}}) {
    setLanguage(lang);
    restart("owner", {800, 600});
    go("/sale/s1/receipt");
    shot(name);
  }
}

// The buttons under the slip keep to the slip's column instead of spanning the window, at both
// paper widths and window sizes, in either reading direction.
TEST_F(ReceiptTest, ButtonsKeepToThePapersColumn) {
  soapSale();
  struct Case {
    AppLanguage language;
    ThermalPaper paper;
    QSize size;
  };
  const Case cases[] = {{AppLanguage::english, ThermalPaper::mm80, {1280, 800}},
                        {AppLanguage::english, ThermalPaper::mm58, {800, 600}},
                        {AppLanguage::urdu, ThermalPaper::mm80, {1280, 800}},
                        {AppLanguage::urdu, ThermalPaper::mm58, {800, 600}}};
  for (const Case& c : cases) {
    const QString at = QString("%1 %2x%3").arg(c.language.code()).arg(c.size.width()).arg(c.size.height());
    saveWinPaper(c.paper);
    setLanguage(c.language);
    restart("owner", c.size);
    go("/sale/s1/receipt");
    QTest::qWait(250);
    settle();
    auto* paper = screen<ReceiptScreen>()->paper();
    const QRect slip(paper->mapTo(app.get(), QPoint(0, 0)), paper->size());
    ASSERT_EQ(slip.width(), ui::ReceiptPaperView::paperWidth(c.paper)) << at.toStdString();
    for (const char* name : {"receiptShare", "receiptPrint", "receiptNext"}) {
      auto* b = find<QPushButton>(name);
      ASSERT_TRUE(b && b->isVisible()) << name;
      const QRect r(b->mapTo(app.get(), QPoint(0, 0)), b->size());
      // The slip may sit a few px aside when its scroll area shows a scroll bar.
      EXPECT_GE(r.left(), slip.left() - 8) << at.toStdString() << " " << name;
      EXPECT_LE(r.right(), slip.right() + 8) << at.toStdString() << " " << name;
    }
    const QRect next(find<QPushButton>("receiptNext")->mapTo(app.get(), QPoint(0, 0)),
                     find<QPushButton>("receiptNext")->size());
    EXPECT_GE(next.width(), slip.width() - 16) << at.toStdString();
    const QStringList problems = zanvo::testing::layoutProblems(app.get());
    EXPECT_TRUE(problems.isEmpty()) << at.toStdString() << ":\n" << problems.join("\n").toStdString();
  }
}

// The "Set up" bar after a print with no printer: above the panel (which grows a line when the
// copy is counted), in each language and at both window sizes, and laid out whole.
TEST_F(ReceiptTest, ThePrintBarSitsAboveThePanelInEveryLanguage) {
  soapSale();
  struct Case {
    AppLanguage language;
    QSize size;
  };
  const Case cases[] = {{AppLanguage::english, {1280, 800}},   {AppLanguage::urdu, {1280, 800}},
                        {AppLanguage::romanUrdu, {1280, 800}}, {AppLanguage::english, {800, 600}},
                        {AppLanguage::urdu, {800, 600}},       {AppLanguage::romanUrdu, {800, 600}}};
  for (const Case& c : cases) {
    const std::string at =
        QString("%1 %2x%3").arg(c.language.code()).arg(c.size.width()).arg(c.size.height()).toStdString();
    setLanguage(c.language);
    restart("owner", c.size);
    go("/sale/s1/receipt");
    find<QPushButton>("receiptPrint")->click();
    settle();
    ASSERT_FALSE(snackText().isEmpty()) << at;
    ASSERT_TRUE(find<QLabel>("receiptPrintedHint")->isVisible()) << at;
    auto* host = ui::SnackBarHost::instance();
    const int barBottom = host->mapTo(app.get(), QPoint(0, host->height())).y();
    EXPECT_LE(barBottom, find<QWidget>("receiptPanel")->mapTo(app.get(), QPoint(0, 0)).y()) << at;
    const QStringList problems = zanvo::testing::layoutProblems(app.get());
    EXPECT_TRUE(problems.isEmpty()) << at << ":\n" << problems.join("\n").toStdString();
  }
}
