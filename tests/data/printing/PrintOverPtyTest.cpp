// Printing a receipt through the real serial writer to a pseudo-terminal standing in for the
// printer: the saved speed and paper reach the port, and the printer side reads the very bytes
// of the rendered receipt.
#include "support/Await.h"

#include "core/printing/ReceiptRenderer.h"
#include "data/printing/PrintDispatch.h"
#include "data/printing/PrintTransports.h"
#include "data/printing/PrinterPreferences.h"
#include "platform/prefs/Preferences.h"
#include "platform/printing/SerialWriter.h"
#include "platform/printing/WorkerThread.h"

#include <QCoro/QCoroFuture>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace zanvo {
namespace {

TEST(PrintOverPty, TheReceiptBytesReachThePrinterSide) {
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);
  const QString slavePath = QString::fromLocal8Bit(name);

  // The saved port "ttyUSB0" is this pseudo-terminal.
  PrintTransports transports = systemPrintTransports();
  QString portSeen;
  transports.writeSerial = [&portSeen, slavePath](const QString& port, const QByteArray& bytes, int baud) {
    portSeen = port;
    return runOnWorker([slavePath, port, bytes, baud] { return writeSerialDevice(slavePath, port, bytes, baud); });
  };
  setPrintTransports(transports);
  setPreferences(std::make_shared<InMemoryPreferences>());
  saveWinPrinter(WinPrinter{WinPrinterKind::serial, "ttyUSB0", "ttyUSB0 (USB cable)", 38400});
  saveWinPaper(ThermalPaper::mm80);

  ReceiptDoc doc;
  doc.title = QStringLiteral("Madina Store");
  doc.lines = {RxLine{"Sugar", "1.25 kg x Rs 160", "Rs 200", {}}};
  doc.grandTotal = {"TOTAL", "Rs 200"};
  EXPECT_EQ(test::await(printReceipt(doc)), (PrintOutcome{PrintOutcome::Kind::printed, QString()}));
  EXPECT_EQ(portSeen, "ttyUSB0");

  const QByteArray expected = renderReceiptBytes(doc, ThermalPaper::mm80);
  QByteArray got;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) got.append(buf, n);
  EXPECT_EQ(got, expected);

  // The port was left at the saved speed, raw.
  termios t{};
  ASSERT_EQ(::tcgetattr(master, &t), 0);
  EXPECT_EQ(::cfgetospeed(&t), speed_t(B38400));
  ::close(master);
  setPrintTransports(systemPrintTransports());
}

}  // namespace
}  // namespace zanvo
