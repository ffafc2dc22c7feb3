// The serial transport on pseudo-terminal pairs: what the "printer" side (the master) reads is
// exactly what was sent, and every way a port can fail gives its own outcome.
#include "support/Await.h"

#include "platform/printing/SerialPorts.h"
#include "platform/printing/SerialWriter.h"
#include "platform/printing/WorkerThread.h"

#include <QCoro/QCoroFuture>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zanvo {
namespace {

// A pseudo-terminal pair whose slave path stands in for a printer port.
struct Pty {
  int master = -1;
  QString slavePath;
  Pty() {
    int slave = -1;
    char name[128] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    slavePath = QString::fromLocal8Bit(name);
    ::close(slave);  // the transport opens it by path, as it would a real port
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() { closeMaster(); }
  void closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  // What the printer side holds right now (writes are complete when the transport returns).
  QByteArray readNow() const {
    char buf[4096];
    const ssize_t n = ::read(master, buf, sizeof buf);
    return n > 0 ? QByteArray(buf, n) : QByteArray();
  }
  QByteArray readAll(qsizetype expected) const {
    QByteArray got;
    for (int tries = 0; tries < 200 && got.size() < expected; ++tries) {
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, n);
      else ::usleep(5000);
    }
    return got;
  }
};

QByteArray everyByteValue() {
  QByteArray b;
  for (int round = 0; round < 4; ++round)
    for (int i = 0; i < 256; ++i) b.append(char(i));
  b.append("\n\n\r\n");
  return b;
}

TEST(SerialTransport, TheMasterReadsExactlyTheBytesWritten) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  const QByteArray job = everyByteValue();
  const SerialWriteResult r = writeSerialDevice(pty.slavePath, QStringLiteral("ttyUSB0"), job, 9600);
  EXPECT_EQ(r.outcome, SerialOutcome::sent);
  EXPECT_EQ(r.written, job.size());
  // Raw mode: a line feed is not turned into CR LF, nothing is dropped or added.
  EXPECT_EQ(pty.readAll(job.size()), job);
}

TEST(SerialTransport, APortHeldByAnotherAnswersBusy) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  int error = 0;
  const int holder = openSerialExclusive(pty.slavePath, &error);
  ASSERT_GE(holder, 0) << error;

  const SerialWriteResult busy = writeSerialDevice(pty.slavePath, QStringLiteral("ttyUSB0"), "hello", 9600);
  EXPECT_EQ(busy.outcome, SerialOutcome::busy);
  EXPECT_EQ(busy.port, "ttyUSB0");
  EXPECT_TRUE(pty.readNow().isEmpty());  // nothing interleaved with the holder's job

  closeSerialExclusive(holder);
  EXPECT_EQ(writeSerialDevice(pty.slavePath, QStringLiteral("ttyUSB0"), "hello", 9600).outcome, SerialOutcome::sent);
  EXPECT_EQ(pty.readAll(5), "hello");
}

// Another program that holds the port with TIOCEXCL alone (no lock): the print answers busy and
// that program keeps its hold. Run as root, the open itself passes the hold, so this is where a
// close that cleared every hold would show.
TEST(SerialTransport, AnotherProgramsExclusiveHoldIsRespectedAndKept) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  const int other = ::open(QFile::encodeName(pty.slavePath).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);

  const SerialWriteResult r = writeSerialDevice(pty.slavePath, QStringLiteral("ttyUSB0"), "hello", 9600);
  EXPECT_EQ(r.outcome, SerialOutcome::busy);
  EXPECT_TRUE(pty.readNow().isEmpty());
  int held = 0;
  ASSERT_EQ(::ioctl(other, TIOCGEXCL, &held), 0);
  EXPECT_NE(held, 0);

  ::ioctl(other, TIOCNXCL);
  ::close(other);
}

TEST(SerialTransport, ARemovedDeviceIsNoLongerAvailable) {
  // The port is reached through a node of the test's own that is then removed, as unplugging
  // removes the device's node. (A closed pseudo-terminal's own number may be handed to another
  // program's terminal at once, so its old path can lead to a live port again.)
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("ttyACM0");
  {
    Pty pty;
    ASSERT_GE(pty.master, 0);
    ASSERT_TRUE(QFile::link(pty.slavePath, path));
    ASSERT_EQ(writeSerialDevice(path, QStringLiteral("ttyACM0"), "x", 9600).outcome, SerialOutcome::sent);
    ASSERT_TRUE(QFile::remove(path));
  }
  const SerialWriteResult r = writeSerialDevice(path, QStringLiteral("ttyACM0"), "x", 9600);
  EXPECT_EQ(r.outcome, SerialOutcome::gone);
  EXPECT_EQ(r.port, "ttyACM0");

  // The printer side hung up while the node still exists (someone keeps the slave open).
  Pty pty;
  ASSERT_GE(pty.master, 0);
  const int keep = ::open(QFile::encodeName(pty.slavePath).constData(), O_RDWR | O_NOCTTY);
  ASSERT_GE(keep, 0);
  pty.closeMaster();
  EXPECT_EQ(writeSerialDevice(pty.slavePath, QStringLiteral("rfcomm0"), "x", 9600).outcome, SerialOutcome::gone);
  ::close(keep);
}

TEST(SerialTransport, APrinterThatVanishesMidPrintIsASendFailure) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  // Far more than the pseudo-terminal buffers, so the transport is still writing when the
  // printer side goes away.
  const QByteArray job(4 * 1024 * 1024, 'x');
  QFuture<SerialWriteResult> result =
      runOnWorker([path = pty.slavePath, job] { return writeSerialDevice(path, QStringLiteral("ttyUSB0"), job, 115200); });
  EXPECT_FALSE(pty.readAll(1).isEmpty());  // the job has started
  pty.closeMaster();
  result.waitForFinished();
  EXPECT_EQ(result.result().outcome, SerialOutcome::sendFailed);
  EXPECT_GT(result.result().written, 0);
  EXPECT_LT(result.result().written, job.size());
}

TEST(SerialTransport, StoredNamesReachOnlyListedOrWellFormedPorts) {
  // Not listed and not a port name: answered without touching the file system.
  for (const QString& stored : {QStringLiteral("../../etc/passwd"), QStringLiteral("/dev/sda"),
                                QStringLiteral("ttyUSB0/../../null"), QStringLiteral("COM3"), QString()}) {
    EXPECT_FALSE(serialDevicePath(stored, {}).has_value()) << stored.toStdString();
    EXPECT_EQ(writeToSerialPort(stored, "x", 9600).outcome, SerialOutcome::gone) << stored.toStdString();
  }
  const std::vector<SerialPortInfo> listed{{QStringLiteral("ttyUSB0"), QStringLiteral("USB cable"), QStringLiteral("/dev/serial/usb0")}};
  EXPECT_EQ(serialDevicePath(QStringLiteral("ttyUSB0"), listed), QStringLiteral("/dev/serial/usb0"));
  EXPECT_EQ(serialDevicePath(QStringLiteral("ttyACM12"), listed), QStringLiteral("/dev/ttyACM12"));
  EXPECT_EQ(writeToSerialPort(QStringLiteral("ttyUSB987"), "x", 9600).outcome, SerialOutcome::gone);
}

TEST(SerialTransport, NotATerminalIsNotASerialPort) {
  const SerialWriteResult r = writeSerialDevice(QStringLiteral("/dev/null"), QStringLiteral("ttyS0"), "x", 9600);
  EXPECT_EQ(r.outcome, SerialOutcome::notSerial);
}

TEST(SerialTransport, ASpeedTheSystemCannotSetIsRefused) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  const SerialWriteResult r = writeSerialDevice(pty.slavePath, QStringLiteral("ttyUSB0"), "x", 12345);
  EXPECT_EQ(r.outcome, SerialOutcome::baudRejected);
  EXPECT_EQ(r.baud, 12345);
  EXPECT_TRUE(pty.readNow().isEmpty());
}

// A pseudo-terminal keeps whatever speed it is given, so a driver that quietly keeps another
// speed cannot be staged on one; the read-back rule is checked on its own here.
TEST(SerialTransport, ReadBackRuleCatchesSettingsThatDidNotTakeEffect) {
  termios asked{};
  ::cfmakeraw(&asked);
  asked.c_cflag = (asked.c_cflag & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8;
  ::cfsetispeed(&asked, B19200);
  ::cfsetospeed(&asked, B19200);
  EXPECT_TRUE(serialSettingsTookEffect(asked, asked));

  struct Change {
    const char* what;
    std::function<void(termios&)> apply;
  };
  const Change changes[] = {
      {"output speed kept at 9600", [](termios& t) { ::cfsetospeed(&t, B9600); }},
      {"input speed kept at 9600", [](termios& t) { ::cfsetispeed(&t, B9600); }},
      {"7 data bits", [](termios& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS7; }},
      {"parity on", [](termios& t) { t.c_cflag |= PARENB; }},
      {"two stop bits", [](termios& t) { t.c_cflag |= CSTOPB; }},
      {"hardware flow control", [](termios& t) { t.c_cflag |= CRTSCTS; }},
      {"output processing", [](termios& t) { t.c_oflag |= OPOST; }},
  };
  for (const auto& c : changes) {
    termios back = asked;
    c.apply(back);
    EXPECT_FALSE(serialSettingsTookEffect(asked, back)) << c.what;
  }
}

TEST(SerialTransport, OpenErrorsAndTheirOutcomes) {
  EXPECT_EQ(outcomeOfOpenError(EACCES), SerialOutcome::noPermission);
  EXPECT_EQ(outcomeOfOpenError(EPERM), SerialOutcome::noPermission);
  EXPECT_EQ(outcomeOfOpenError(EBUSY), SerialOutcome::busy);
  EXPECT_EQ(outcomeOfOpenError(EWOULDBLOCK), SerialOutcome::busy);
  EXPECT_EQ(outcomeOfOpenError(ENOENT), SerialOutcome::gone);
  EXPECT_EQ(outcomeOfOpenError(ENXIO), SerialOutcome::gone);
  EXPECT_EQ(outcomeOfOpenError(EIO), SerialOutcome::gone);

}

TEST(SerialTransport, APortWithoutPermissionSaysSo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens any device; the errno rule is covered by OpenErrorsAndTheirOutcomes";
  Pty pty;
  ASSERT_GE(pty.master, 0);
  ASSERT_EQ(::chmod(QFile::encodeName(pty.slavePath).constData(), 0), 0);
  EXPECT_EQ(writeSerialDevice(pty.slavePath, QStringLiteral("ttyUSB0"), "x", 9600).outcome, SerialOutcome::noPermission);
}

TEST(SerialTransport, Deadlines) {
  EXPECT_EQ(serialWriteBudget(0), std::chrono::milliseconds(1500));
  EXPECT_EQ(serialWriteBudget(2000), std::chrono::milliseconds(3500));
  // 960 bytes at 9600 baud take one second on the wire.
  EXPECT_EQ(serialDrainBudget(960, 9600), std::chrono::milliseconds(3500));
  EXPECT_EQ(serialDrainBudget(960, 115200), std::chrono::milliseconds(1666));
}

TEST(SerialPorts, NamesDescriptionsAndOrder) {
  for (const char* ok : {"ttyS0", "ttyUSB0", "ttyACM12", "rfcomm3", "ttyUSB999"}) EXPECT_TRUE(isPrinterPortName(ok)) << ok;
  for (const char* bad : {"ttyUSB", "ttyUSB1000", "ttyAMA0", "tty0", "pts/3", "ttyS0 ", "ttyUSB0/x", "COM3", "rfcommA",
                          "ttyUSB0\n", "\nttyUSB0"})
    EXPECT_FALSE(isPrinterPortName(bad)) << bad;

  EXPECT_EQ(portDescription("ttyUSB0"), "USB cable");
  EXPECT_EQ(portDescription("ttyACM0"), "USB cable");
  EXPECT_EQ(portDescription("rfcomm0"), "Bluetooth");
  EXPECT_FALSE(portDescription("ttyS0").has_value());
  EXPECT_EQ(portNumber("ttyUSB10"), 10);
  EXPECT_EQ(portNumber("serial"), 9999);

  std::vector<SerialPortInfo> ports;
  for (const char* n : {"ttyS1", "ttyUSB10", "rfcomm0", "ttyUSB3", "ttyACM0", "ttyS0", "ttyUSB4"})
    ports.push_back(SerialPortInfo{n, portDescription(n), QStringLiteral("/dev/") + n});
  sortSerialPorts(ports);
  QStringList order;
  for (const auto& p : ports) order << p.port;
  EXPECT_EQ(order, (QStringList{"ttyUSB3", "ttyUSB4", "ttyUSB10", "ttyACM0", "rfcomm0", "ttyS0", "ttyS1"}));

  EXPECT_EQ(ports[4].text(), "rfcomm0 - Bluetooth");

  EXPECT_TRUE(isRealUartType("4\n"));
  EXPECT_FALSE(isRealUartType("0\n"));
  EXPECT_FALSE(isRealUartType(""));
}

QCoro::Task<bool> resumesOnTheUiThread() {
  const bool onWorker = co_await runOnWorker([] { return QThread::currentThread() != qApp->thread(); });
  co_return onWorker && QThread::currentThread() == qApp->thread();
}

QCoro::Task<int> workerThatThrows() {
  co_return co_await runOnWorker([]() -> int { throw std::runtime_error("port driver crashed"); });
}

TEST(SerialTransport, WorkRunsOffTheUiThreadAndItsResultComesBack) {
  EXPECT_TRUE(test::await(resumesOnTheUiThread()));
  EXPECT_THROW(test::await(workerThatThrows()), std::runtime_error);
}

}  // namespace
}  // namespace zanvo
