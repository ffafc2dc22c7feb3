// The printer setup over fake print transports: what it finds, the find flow with its test
// slips awaited one by one, the which-slip sheet, what a pick stores, Change, and a screen
// closed in the middle of a test.
#include "data/printing/PrintTransports.h"
#include "data/printing/PrinterPreferences.h"
#include "features/counter/CounterFixture.h"
#include "features/settings/PrinterScreen.h"
#include "ui/widgets/IconTextButton.h"

#include <QComboBox>
#include <QLabel>
#include <QFuture>
#include <QPromise>
#include <QPushButton>

using namespace zanvo;
using namespace zanvo::features;
using namespace zanvo::test;

namespace {

// Answers every listing at once; each serial write waits until the test releases it (or is
// answered at once when `hold` is off) and is remembered with its bytes.
struct PrinterRig {
  std::vector<SerialPortInfo> ports;
  std::vector<SpoolerQueue> queues;
  SerialOutcome outcome = SerialOutcome::sent;
  // Checked at the moment of each write, so it must be set before the test run that should be held
  // starts.
  bool hold = false;
  struct Write {
    QString port;
    QByteArray bytes;
    int baud;
  };
  std::vector<Write> writes;
  // Runs parallel to writes: the same index means the same write. Answered entries are set to null
  // and not erased, because removing them would shift the indexes.
  std::vector<std::shared_ptr<QPromise<SerialWriteResult>>> pending;

  // The functions capture the rig itself and read ports and queues when called, so lists filled
  // after make() still count, and the rig must outlive the transports.
  PrintTransports make() {
    PrintTransports t;
    t.listSerialPorts = [this] { return QtFuture::makeReadyFuture(ports); };
    t.listSpoolerQueues = [this] { return QtFuture::makeReadyFuture(queues); };
    t.writeSerial = [this](const QString& port, const QByteArray& bytes, int baud) {
      writes.push_back({port, bytes, baud});
      auto p = std::make_shared<QPromise<SerialWriteResult>>();
      p->start();
      auto f = p->future();
      pending.push_back(p);
      // With the hold off the promise is finished before the future is returned, so the caller
      // receives a result that is already there.
      if (!hold) releaseNext();
      return f;
    };
    // Spooler jobs are not recorded, so writes counts serial slips only.
    t.sendSpooler = [](const QString&, const QByteArray&) { return QtFuture::makeReadyFuture(SpoolerSendResult{}); };
    return t;
  }
  // Answers the oldest write still waiting and does nothing when there is none. The outcome is
  // read now and not when the write was made, so a test can change it while a write is held.
  void releaseNext() {
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (!pending[i]) continue;
      pending[i]->addResult(SerialWriteResult{outcome, writes[i].port, writes[i].baud});
      pending[i]->finish();
      pending[i].reset();
      return;
    }
  }
};

class PrinterScreenTest : public CounterTest {
protected:
  void SetUp() override {
    CounterTest::SetUp();
    rig.ports = {{"ttyUSB0", QString("USB cable"), "/dev/ttyUSB0"}, {"ttyS0", std::nullopt, "/dev/ttyS0"}};
  }
  void TearDown() override {
    CounterTest::TearDown();
    // The installed functions point into this fixture's rig, so the system ones are put back
    // before the rig is destroyed.
    setPrintTransports(systemPrintTransports());
  }
  // The transports go in before the page is opened, so that its scan sees the rig. Ports, queues
  // and stored preferences must therefore be set up before this call.
  void open() {
    setPrintTransports(rig.make());
    start();
    go("/settings/printer");
  }
  PrinterScreen* screen() const { return app->findChild<PrinterScreen*>(); }
  void tap(const QString& name) {
    auto* w = find<QWidget>(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
    settle();
  }
  PrinterRig rig;
};

}  // namespace

TEST_F(PrinterScreenTest, NothingFoundShowsTheWarningAndNoFindButton) {
  rig.ports.clear();
  open();
  ASSERT_NE(screen(), nullptr);
  EXPECT_FALSE(screen()->isScanning());
  EXPECT_TRUE(find<QWidget>("noPrintersFound")->isVisibleTo(screen()));
  EXPECT_TRUE(find<QLabel>("noPrintersFound")->text().startsWith("No printers found."));
  EXPECT_FALSE(find<QWidget>("findPrinter")->isVisibleTo(screen()));
}

TEST_F(PrinterScreenTest, TheSpeedChosenIsOnEverySlipAndStoredWithThePick) {
  rig.queues = {{"Office_Laser", "", false, true}};
  open();
  // The rig's two serial ports plus the one spooler queue, the same 3 that the button text below
  // names.
  ASSERT_EQ(screen()->found().size(), 3u);
  EXPECT_EQ(find<ui::IconTextButton>("findPrinter")->content(), "Find my printer - test all 3 connections");
  auto* speed = find<QComboBox>("printerSpeed");
  const int i = speed->findData(19200);
  speed->setCurrentIndex(i);
  // QComboBox does not emit activated() for an index set from code, so the user's choice is
  // signalled by hand.
  emit speed->activated(i);
  tap("findPrinter");
  ASSERT_EQ(rig.writes.size(), 2u);  // the two ports; the queue went through the spooler
  for (const auto& w : rig.writes) {
    EXPECT_EQ(w.baud, 19200);
    EXPECT_TRUE(w.bytes.contains("Serial 19200 baud")) << w.port.toStdString();
    EXPECT_TRUE(w.bytes.contains(w.port.toLatin1()));
  }
  ASSERT_NE(find<QWidget>("whichSlipSheet"), nullptr);
  // No port refused access, so the sheet must not carry the line about refused ports.
  EXPECT_EQ(find<QWidget>("portsRefused"), nullptr);
  // Slip 0 belongs to the first port found, ttyUSB0. Picking it stores the printer together with
  // the speed from the box and the paper size, here mm58 although the test never chose one.
  tap("slip_0");
  EXPECT_EQ(prefs->getString(printerKeys::id), "ttyUSB0");
  EXPECT_EQ(prefs->getInt(printerKeys::baud), 19200);
  EXPECT_EQ(prefs->getString(printerKeys::kind), "serial");
  EXPECT_EQ(prefs->getString(printerKeys::paper), "mm58");
  EXPECT_EQ(snackText(), "ttyUSB0 saved. Receipts will print here.");
  EXPECT_EQ(find<QLabel>("savedPrinterDetail")->text(), "19200 baud · 58mm");
}

TEST_F(PrinterScreenTest, PaperAloneIsNotStoredAndChangeKeepsIt) {
  // Not among the rig's ports, so what the card shows can come only from the stored values.
  prefs->setString(printerKeys::id, "ttyACM7");
  prefs->setString(printerKeys::kind, "serial");
  prefs->setInt(printerKeys::baud, 38400);
  prefs->setString(printerKeys::paper, "mm80");
  open();
  // Saved but not found by this scan: still on the card, with its speed as the screen's.
  EXPECT_TRUE(find<QWidget>("savedPrinterCard")->isVisibleTo(screen()));
  EXPECT_EQ(find<QLabel>("savedPrinterLabel")->text(), "ttyACM7");
  EXPECT_EQ(screen()->speed(), 38400);
  // Tapping a paper size changes no stored value; mm80 stays until a printer is picked.
  tap("paper58");
  EXPECT_EQ(prefs->getString(printerKeys::paper), "mm80");
  // Change forgets the printer and its speed but leaves the paper size, and the two ports found by
  // the scan are still listed.
  tap("printerChange");
  EXPECT_FALSE(prefs->contains(printerKeys::id));
  EXPECT_FALSE(prefs->contains(printerKeys::baud));
  EXPECT_EQ(prefs->getString(printerKeys::paper), "mm80");
  EXPECT_FALSE(find<QWidget>("savedPrinterCard")->isVisibleTo(screen()));
  EXPECT_EQ(screen()->found().size(), 2u);
  // Leaving the page must not store the tapped 58 mm either.
  go("/settings");
  EXPECT_EQ(prefs->getString(printerKeys::paper), "mm80");
}

TEST_F(PrinterScreenTest, NothingPrintedKeepsTheStoredPrinter) {
  prefs->setString(printerKeys::id, "ttyS0");
  open();
  // With the hold off both slips are answered during this tap, so the sheet is already open for
  // the next one.
  tap("findPrinter");
  tap("nothingPrinted");
  EXPECT_EQ(find<QWidget>("whichSlipSheet"), nullptr);
  EXPECT_EQ(prefs->getString(printerKeys::id), "ttyS0");
}

TEST_F(PrinterScreenTest, ClosingMidTestStopsBeforeTheNextPrinterAndOpensNoSheet) {
  // Keeps the first slip unanswered, which freezes the run between the first and the second port.
  rig.hold = true;
  open();
  tap("findPrinter");
  // Two ports were found but only one write exists, because the next slip waits for the answer to
  // the previous one.
  ASSERT_EQ(rig.writes.size(), 1u);
  EXPECT_TRUE(screen()->isTesting());
  EXPECT_EQ(find<QPushButton>("findPrinter")->isEnabled(), false);
  go("/settings");
  EXPECT_EQ(screen(), nullptr);
  // The answer arrives after the screen is gone. The resumed run has to notice this: going on
  // would add a second write or open the sheet over another page.
  rig.releaseNext();
  settle();
  EXPECT_EQ(rig.writes.size(), 1u);
  EXPECT_EQ(find<QWidget>("whichSlipSheet"), nullptr);
}

TEST_F(PrinterScreenTest, PortsTheUserMayNotOpenAreNamedInOneLine) {
  // Applies to both ports. The sheet still opens after a run in which no slip was sent, and it
  // carries the line about the refused ports.
  rig.outcome = SerialOutcome::noPermission;
  open();
  tap("findPrinter");
  ASSERT_NE(find<QWidget>("whichSlipSheet"), nullptr);
  EXPECT_NE(find<QWidget>("portsRefused"), nullptr);
}
