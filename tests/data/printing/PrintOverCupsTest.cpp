// Printing a receipt on a queue of a real CUPS scheduler, from the saved choice to the bytes
// the queue's device receives.
#include "platform/printing/CupsScheduler.h"
#include "support/Await.h"

#include "core/printing/ReceiptRenderer.h"
#include "data/printing/PrintDispatch.h"
#include "data/printing/PrintTransports.h"
#include "data/printing/PrinterDiscovery.h"
#include "data/printing/PrinterPreferences.h"
#include "platform/prefs/Preferences.h"

namespace zanvo {
namespace {

// Sends a receipt down the whole print path to live queues. A test saves a printer choice and
// paper, printReceipt sends the job through the transports bound to the fixture's scheduler, and
// what the device received is compared with a fresh rendering. SetUp has to install the
// preferences and transports before anything is saved or printed. TearDown puts the default
// transports back, because they are shared beyond this fixture.
class PrintOverCups : public test::CupsScheduler {
protected:
  void SetUp() override {
    CupsScheduler::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before server_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    setPreferences(prefs);
    setPrintTransports(systemPrintTransports(server_));
  }
  void TearDown() override {
    setPrintTransports(systemPrintTransports());
    CupsScheduler::TearDown();
  }
  static ReceiptDoc receipt() {
    ReceiptDoc doc;
    doc.title = QStringLiteral("Madina Store");
    doc.copyMark = QStringLiteral("ORIGINAL");
    doc.metaRows = {{"Receipt #", "7"}, {"Customer", "Muhammad Ali Khan Traders"}};
    doc.lines = {RxLine{"Sugar", "1.25 kg x Rs 160", "Rs 200", {}}};
    doc.grandTotal = {"TOTAL", "Rs 200"};
    doc.footer = QStringLiteral("Thank you!");
    return doc;
  }
  std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
};

TEST_F(PrintOverCups, TheQueueReceivesExactlyTheReceiptBytes) {
  const auto found = test::await(discoverWindowsPrinters());
  const auto raw = std::find_if(found.begin(), found.end(), [](const WinPrinter& p) { return p.id == "zanvo_raw"; });
  ASSERT_NE(raw, found.end());
  EXPECT_EQ(*raw, (WinPrinter{WinPrinterKind::spooler, "zanvo_raw", "zanvo_raw (system printer)", 9600}));

  saveWinPrinter(*raw);
  saveWinPaper(ThermalPaper::mm80);
  EXPECT_EQ(test::await(printReceipt(receipt())), (PrintOutcome{PrintOutcome::Kind::printed, QString()}));
  // receipt() builds an equal document on each call, so rendering it again gives the expected
  // bytes. The queue must pass them on unchanged.
  EXPECT_EQ(waitForJob("zanvo_raw"), renderReceiptBytes(receipt(), ThermalPaper::mm80)) << log();
}

TEST_F(PrintOverCups, AStoppedQueueCouldNotConnect) {
  saveWinPrinter(WinPrinter{WinPrinterKind::spooler, "zanvo_paused", "zanvo_paused (system printer)", 9600});
  const PrintOutcome outcome = test::await(printReceipt(receipt()));
  EXPECT_EQ(outcome, (PrintOutcome{PrintOutcome::Kind::failed,
                                   "Could not connect to zanvo_paused. Check it is switched on and not paused."}));
  // The message alone does not prove that nothing was printed; the absent output file does.
  EXPECT_FALSE(QFileInfo::exists(outPath("zanvo_paused")));
}

}  // namespace
}  // namespace zanvo
