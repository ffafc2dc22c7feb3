// Printing a receipt end to end over stand-in transports: the saved choice is read at every
// print, the right bytes go to the right place, and every failure is shown and reported.
#include "support/Await.h"
#include "support/CrashTestSupport.h"
#include "support/TestUtil.h"

#include "core/printing/ReceiptRenderer.h"
#include "data/printing/PrintDispatch.h"
#include "data/printing/PrintTransports.h"
#include "data/printing/PrinterDiscovery.h"
#include "data/printing/PrinterPreferences.h"
#include "platform/prefs/Preferences.h"
#include "platform/printing/WorkerThread.h"

#include <QCoro/QCoroFuture>
#include <gtest/gtest.h>

namespace zanvo {
namespace {

// Transports that answer as told and remember what they were given.
struct FakeTransports {
  std::vector<SerialPortInfo> ports;
  bool portListingThrows = false;
  std::vector<SpoolerQueue> queues;
  bool queueListingThrows = false;
  // Left as constructed it counts as a success, which the tests of a working cable print rely on.
  SerialWriteResult serialAnswer;
  bool serialWorkerThrows = false;
  SpoolerSendResult spoolerAnswer;
  bool spoolerThrows = false;

  // Filled before the worker starts, so it also holds what was handed over in attempts that then
  // fail.
  QList<QByteArray> sent;
  QString sentTo;
  int sentBaud = 0;

  // The functions refer back to this object, so it must outlive their use. Each reads the flags
  // and answers when it is called, on the calling thread, and hands copies to the worker, which
  // therefore never touches the fake's fields while a test changes them.
  PrintTransports make() {
    PrintTransports t;
    t.listSerialPorts = [this] {
      const bool fail = portListingThrows;
      const auto answer = ports;
      // The exception is thrown on the worker, so it travels to the awaiting caller the way a real
      // listing error would.
      return runOnWorker([fail, answer] {
        if (fail) throw std::runtime_error("udev is not answering");
        return answer;
      });
    };
    t.listSpoolerQueues = [this] {
      const bool fail = queueListingThrows;
      const auto answer = queues;
      return runOnWorker([fail, answer] {
        if (fail) throw SpoolerError(QStringLiteral("Listing print queues failed: Forbidden"));
        return answer;
      });
    };
    t.writeSerial = [this](const QString& port, const QByteArray& bytes, int baud) {
      sent << bytes;
      sentTo = port;
      sentBaud = baud;
      const bool fail = serialWorkerThrows;
      SerialWriteResult answer = serialAnswer;
      // The answer carries the port and speed of the request, so a test sets only the outcome.
      answer.port = port;
      answer.baud = baud;
      return runOnWorker([fail, answer] {
        // An exception that has nothing to do with printing, to show that a failure need not be of
        // a known printer type to be handled.
        if (fail) throw std::bad_alloc();
        return answer;
      });
    };
    t.sendSpooler = [this](const QString& queue, const QByteArray& bytes) {
      sent << bytes;
      sentTo = queue;
      const bool fail = spoolerThrows;
      const auto answer = spoolerAnswer;
      return runOnWorker([fail, answer] {
        if (fail) throw SpoolerError(QStringLiteral("ipp connection reset"));
        return answer;
      });
    };
    return t;
  }
};

// Preferences that cannot be read at all.
class BrokenPreferences : public InMemoryPreferences {
public:
  // Failing on text is enough to break loading the saved printer, whose kind, id and label are all
  // text.
  std::optional<QString> getString(const QString&) const override { throw std::runtime_error("settings file unreadable"); }
};

// Preferences, transports and crash reporter are installed for the whole process, so each test
// puts its own in place before printing. Tests then save a printer, set the fake's answers, print,
// and look at the outcome, at what the fake received and at the reports.
class PrintDispatch : public ::testing::Test {
protected:
  void SetUp() override {
    setPreferences(prefs);
    setPrintTransports(fake.make());
    ASSERT_TRUE(reports.start());
    // The reporter is a member of the fixture, so the shared pointer gets a deleter that does
    // nothing; the usual one would free memory it does not own.
    setCrashReporter(std::shared_ptr<CrashReporter>(&reports.reporter, [](CrashReporter*) {}));
  }
  void TearDown() override {
    // The installed transports and reporter point into this fixture, so both are replaced before
    // it is destroyed. Otherwise later code would use objects that no longer exist.
    setPrintTransports(systemPrintTransports());
    setCrashReporter(std::make_shared<CrashReporter>());
  }

  // The context tags of the reports sent so far, after letting pending deliveries finish.
  QStringList reportedContexts() {
    test::drainEvents();
    QStringList tags;
    // Sent reports are not cleared between calls, so the tags add up over a test.
    for (const auto& r : reports.transport->sent) tags << r.event.tags.value(QStringLiteral("context"));
    return tags;
  }

  // Built afresh with the same content each time, so the expected bytes can be rendered separately
  // from the print.
  static ReceiptDoc doc() {
    ReceiptDoc d;
    d.title = QStringLiteral("Shop");
    d.lines = {RxLine{"Tea", "1 x Rs 50", "Rs 50", {}}};
    d.grandTotal = {"TOTAL", "Rs 50"};
    return d;
  }

  std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
  FakeTransports fake;
  test::ReporterFixture reports;
  // 19200 differs from the default of 9600, so a lost speed setting would be noticed.
  const WinPrinter usbPrinter{WinPrinterKind::serial, "ttyUSB0", "ttyUSB0 (USB cable)", 19200};
  const WinPrinter queuePrinter{WinPrinterKind::spooler, "TM-T20", "TM-T20 (system printer)", 9600};
};

TEST_F(PrintDispatch, NoPrinterSavedOffersSetupAndReportsNothing) {
  const PrintOutcome outcome = test::await(printReceipt(doc()));
  // A missing printer is an outcome of its own and not a failure, which is why no report goes out.
  EXPECT_EQ(outcome, (PrintOutcome{PrintOutcome::Kind::noPrinter, "No printer set up yet."}));
  EXPECT_TRUE(fake.sent.isEmpty());
  EXPECT_TRUE(reportedContexts().isEmpty());
}

TEST_F(PrintDispatch, SuccessSendsTheSavedPaperLayoutToTheSavedPort) {
  saveWinPrinter(usbPrinter);
  saveWinPaper(ThermalPaper::mm80);
  EXPECT_EQ(test::await(printReceipt(doc())), (PrintOutcome{PrintOutcome::Kind::printed, QString()}));
  ASSERT_EQ(fake.sent.size(), 1);
  // The expected bytes come from the renderer itself: the test is about the choice of paper and
  // the delivery, not about the layout.
  EXPECT_EQ(fake.sent[0], renderReceiptBytes(doc(), ThermalPaper::mm80));
  EXPECT_EQ(fake.sentTo, "ttyUSB0");
  EXPECT_EQ(fake.sentBaud, 19200);

  // The paper width is read at every print.
  saveWinPaper(ThermalPaper::mm58);
  test::await(printReceipt(doc()));
  EXPECT_EQ(fake.sent[1], renderReceiptBytes(doc(), ThermalPaper::mm58));
  EXPECT_TRUE(reportedContexts().isEmpty());
}

TEST_F(PrintDispatch, ATransportFailureIsShownAndReportedAndChangesNothingSaved) {
  saveWinPrinter(usbPrinter);
  saveWinPaper(ThermalPaper::mm80);
  // The port is held by another program, a failure the transport returns as an answer and does not
  // throw.
  fake.serialAnswer.outcome = SerialOutcome::busy;
  const PrintOutcome outcome = test::await(printReceipt(doc()));
  EXPECT_EQ(outcome.kind, PrintOutcome::Kind::failed);
  EXPECT_EQ(outcome.message,
            "ttyUSB0 is busy - another program is using it. Close any other POS or printer tool and try again.");
  EXPECT_EQ(reportedContexts(), QStringList{"printer.receipt"});
  // A failed print must not forget the printer or the paper, so the user can simply try again.
  EXPECT_EQ(loadWinPrinter(), usbPrinter);
  EXPECT_EQ(loadWinPaper(), ThermalPaper::mm80);
}

// A print that breaks before anything is delivered used to look like a success.
TEST_F(PrintDispatch, FailuresBeforeDeliveryAreFailuresNotSuccess) {
  saveWinPrinter(usbPrinter);
  fake.serialWorkerThrows = true;
  PrintOutcome outcome = test::await(printReceipt(doc()));
  // The last field is beforeSend: it marks a failure that came before anything was delivered,
  // which the message also tells the user.
  EXPECT_EQ(outcome, (PrintOutcome{PrintOutcome::Kind::failed,
                                   "Something went wrong while printing, and nothing was printed. Please try again.", true}));
  EXPECT_EQ(reportedContexts(), QStringList{"printer.receipt"});

  // Now the print breaks even earlier, while the saved printer is being read and before a
  // transport is called.
  setPreferences(std::make_shared<BrokenPreferences>());
  outcome = test::await(printReceipt(doc()));
  EXPECT_EQ(outcome.kind, PrintOutcome::Kind::failed);
  EXPECT_TRUE(outcome.beforeSend);
  EXPECT_FALSE(outcome.message.isEmpty());
  // One report from the failed worker and one from the unreadable settings.
  EXPECT_EQ(reportedContexts().size(), 2);
}

TEST_F(PrintDispatch, SpoolerOutcomes) {
  saveWinPrinter(queuePrinter);
  fake.spoolerAnswer = {SpoolerOutcome::notConnected, "stopped"};
  // The user sees advice with the queue's name; the print system's own word, "stopped", is not
  // shown.
  EXPECT_EQ(test::await(printReceipt(doc())).message, "Could not connect to TM-T20. Check it is switched on and not paused.");
  EXPECT_EQ(fake.sentTo, "TM-T20");

  // Here the queue took the job but could not deliver it, so the message differs from the one for
  // a queue that can't be reached.
  fake.spoolerAnswer = {SpoolerOutcome::notDelivered, "client-error-document-format-not-supported"};
  EXPECT_EQ(test::await(printReceipt(doc())).message, "The print system accepted the job but the printer did not respond.");

  fake.spoolerThrows = true;
  setPrintTransports(fake.make());
  // A direct send turns the exception into text for the user and does not pass it on to the
  // caller.
  const auto direct = test::await(sendToWindowsPrinter(queuePrinter, "x"));
  EXPECT_EQ(direct, "Print failed: ipp connection reset");
  EXPECT_TRUE(reportedContexts().contains("windows_printer"));
  // Receipt prints are reported under their own tag, so the earlier two failures remain apart from
  // the direct send.
  EXPECT_TRUE(reportedContexts().contains("printer.receipt"));
}

TEST_F(PrintDispatch, ViaSavedPrinterAnswersNoneEmptyOrTheMessage) {
  // No value means that no printer is saved and empty text means that it printed, so a caller must
  // check for a value before it looks at the text.
  EXPECT_EQ(test::await(printViaWindowsPrinter(doc())), std::nullopt);
  saveWinPrinter(usbPrinter);
  EXPECT_EQ(test::await(printViaWindowsPrinter(doc())), QString(""));
  fake.serialAnswer.outcome = SerialOutcome::gone;
  EXPECT_EQ(test::await(printViaWindowsPrinter(doc())),
            "ttyUSB0 is no longer available. Check the cable is plugged in, then tap Rescan.");
}

TEST_F(PrintDispatch, DiscoveryListsPortsThenQueues) {
  // The second port has no description, so its label is the bare name, with no empty brackets. The
  // spooler's model text, "Epson", does not appear in a label.
  fake.ports = {{"ttyUSB0", QStringLiteral("USB cable"), "/dev/ttyUSB0"}, {"ttyS0", std::nullopt, "/dev/ttyS0"}};
  fake.queues = {{"TM-T20", "Epson", false, true}, {"Office", "", false, true}};
  setPrintTransports(fake.make());
  const auto found = test::await(discoverWindowsPrinters());
  // Ports come before queues, each in the order listed, and all start at 9600 because no speed has
  // been chosen yet.
  EXPECT_EQ(found, (std::vector<WinPrinter>{{WinPrinterKind::serial, "ttyUSB0", "ttyUSB0 (USB cable)", 9600},
                                            {WinPrinterKind::serial, "ttyS0", "ttyS0", 9600},
                                            {WinPrinterKind::spooler, "TM-T20", "TM-T20 (system printer)", 9600},
                                            {WinPrinterKind::spooler, "Office", "Office (system printer)", 9600}}));

  // A spooler that cannot be listed leaves the ports, and is reported.
  fake.queueListingThrows = true;
  setPrintTransports(fake.make());
  // The two that remain are the serial ports.
  EXPECT_EQ(test::await(discoverWindowsPrinters()).size(), 2u);
  EXPECT_EQ(reportedContexts(), QStringList{"windows_printer"});

  // Ports that cannot be listed are the caller's to show.
  fake.portListingThrows = true;
  setPrintTransports(fake.make());
  // The queue listing is still set to fail too, but the port error is the one that comes out.
  EXPECT_THROW(test::await(discoverWindowsPrinters()), std::runtime_error);
}

TEST(PrinterPreferences, StoredChoiceRules) {
  auto prefs = std::make_shared<InMemoryPreferences>();
  setPreferences(prefs);
  EXPECT_EQ(loadWinPrinter(), std::nullopt);
  // With nothing stored the paper is 58 mm.
  EXPECT_EQ(loadWinPaper(), ThermalPaper::mm58);

  const WinPrinter chosen{WinPrinterKind::spooler, "TM-T20", "TM-T20 (system printer)", 9600};
  // Both values differ from the defaults of 9600 and 58 mm, so a setting that was not stored could
  // not pass unseen.
  saveWinPrinter(chosen.copyWith(38400));
  saveWinPaper(ThermalPaper::mm80);
  // Keys and values are checked literally, since a changed name would make an already saved choice
  // unreadable.
  EXPECT_EQ(prefs->values().value("win_printer_kind").toString(), "spooler");
  EXPECT_EQ(prefs->values().value("win_printer_id").toString(), "TM-T20");
  EXPECT_EQ(prefs->values().value("win_printer_label").toString(), "TM-T20 (system printer)");
  EXPECT_EQ(prefs->values().value("win_printer_baud").toLongLong(), 38400);
  EXPECT_EQ(prefs->values().value("win_printer_paper").toString(), "mm80");
  EXPECT_EQ(loadWinPrinter(), chosen.copyWith(38400));
  EXPECT_EQ(loadWinPaper(), ThermalPaper::mm80);

  prefs->setString("win_printer_kind", "Spooler");  // the comparison is exact
  // A kind that is not recognised falls back to a serial printer.
  EXPECT_EQ(loadWinPrinter()->kind, WinPrinterKind::serial);
  prefs->remove("win_printer_label");
  prefs->remove("win_printer_baud");
  // A missing label is replaced by the printer's id, and a missing speed by 9600.
  EXPECT_EQ(loadWinPrinter()->label, "TM-T20");
  EXPECT_EQ(loadWinPrinter()->baud, 9600);
  prefs->setInt("win_printer_baud", -5);
  // A negative speed is treated like a missing one.
  EXPECT_EQ(loadWinPrinter()->baud, 9600);
  prefs->setString("win_printer_paper", "MM80");
  // Paper is matched exactly as well, so "MM80" gives the default of 58 mm.
  EXPECT_EQ(loadWinPaper(), ThermalPaper::mm58);
  // Set back to 80 mm so that the check after clearing can tell a kept setting from the default.
  prefs->setString("win_printer_paper", "mm80");

  clearWinPrinter();
  EXPECT_EQ(loadWinPrinter(), std::nullopt);
  EXPECT_EQ(loadWinPaper(), ThermalPaper::mm80);  // the paper stays
  EXPECT_FALSE(prefs->contains("win_printer_kind"));

  prefs->setString("win_printer_id", "");
  // An empty id counts as no printer, even though the key exists.
  EXPECT_EQ(loadWinPrinter(), std::nullopt);
}

}  // namespace
}  // namespace zanvo
