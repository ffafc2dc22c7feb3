/*
 * Finds the serial ports a printer may use and turns stored port names into device paths. One name
 * pattern decides both which detected ports are listed and which unlisted names may still become a
 * path. Listing filters, describes and then sorts the ports, and the async form runs the same
 * steps on a worker. Nothing is cached, so each listing reflects the ports found at that moment.
 */
#include "platform/printing/SerialPorts.h"

#include "platform/printing/WorkerThread.h"

#include <QFile>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>
#include <tuple>

namespace zanvo {

namespace {

const QRegularExpression& portNamePattern() {
  // Anchored on the whole text: "$" alone would also take "ttyUSB0\n".
  static const QRegularExpression re(
      QRegularExpression::anchoredPattern(QStringLiteral("(ttyS|ttyUSB|ttyACM|rfcomm)([0-9]{1,3})")));
  return re;
}

int familyRank(const QString& name) {
  if (name.startsWith(QLatin1String("ttyUSB"))) return 0;
  if (name.startsWith(QLatin1String("ttyACM"))) return 1;
  if (name.startsWith(QLatin1String("rfcomm"))) return 2;
  return 3;
}

// A port whose type file cannot be opened counts as not real, so listSerialPorts leaves it out.
bool isRealUart(const QString& name) {
  QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(name));
  if (!type.open(QIODevice::ReadOnly)) return false;
  return isRealUartType(QString::fromLatin1(type.readAll()));
}

}  // namespace

QString SerialPortInfo::text() const {
  return description ? port + QStringLiteral(" - ") + *description : port;
}

bool isPrinterPortName(const QString& name) { return portNamePattern().match(name).hasMatch(); }

std::optional<QString> portDescription(const QString& name) {
  if (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"))) {
    return QStringLiteral("USB cable");
  }
  if (name.startsWith(QLatin1String("rfcomm"))) return QStringLiteral("Bluetooth");
  return std::nullopt;
}

int portNumber(const QString& name) {
  QString digits;
  for (QChar c : name) {
    if (c.isDigit() && c.unicode() < 128) digits.append(c);
  }
  bool ok = false;
  // Nine digits always fit an int, so a longer run is cut instead of overflowing. Without digits
  // toInt fails, and 9999 sorts after any three-digit port of the same family.
  const int n = digits.left(9).toInt(&ok);
  return ok ? n : 9999;
}

void sortSerialPorts(std::vector<SerialPortInfo>& ports) {
  std::stable_sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    // Comparing numbers before names puts ttyUSB2 ahead of ttyUSB10, which plain text order would
    // reverse.
    return std::make_tuple(familyRank(a.port), portNumber(a.port), a.port) <
           std::make_tuple(familyRank(b.port), portNumber(b.port), b.port);
  });
}

bool isRealUartType(const QString& typeText) {
  bool ok = false;
  const int type = typeText.trimmed().toInt(&ok);
  return ok && type != 0;
}

std::optional<QString> serialDevicePath(const QString& storedPort, const std::vector<SerialPortInfo>& listedNow) {
  // The listed path wins. An unlisted "rfcomm0" still gives "/dev/rfcomm0", while "../sda" fails
  // the pattern and gives none.
  for (const auto& p : listedNow) {
    if (p.port == storedPort) return p.systemLocation;
  }
  if (isPrinterPortName(storedPort)) return QStringLiteral("/dev/") + storedPort;
  return std::nullopt;
}

std::vector<SerialPortInfo> listSerialPorts() {
  std::vector<SerialPortInfo> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    const QString name = info.portName();
    if (!isPrinterPortName(name)) continue;
    // Most PCs expose several ttyS devices with no UART behind them.
    if (name.startsWith(QLatin1String("ttyS")) && !isRealUart(name)) continue;
    ports.push_back(SerialPortInfo{name, portDescription(name), info.systemLocation()});
  }
  sortSerialPorts(ports);
  return ports;
}

QFuture<std::vector<SerialPortInfo>> listSerialPortsAsync() {
  return runOnWorker([] { return listSerialPorts(); });
}

}  // namespace zanvo
