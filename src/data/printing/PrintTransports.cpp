/*
 * Holds the program's single set of print transports, built from the system's functions on first
 * use unless another set was installed earlier. Callers get a reference to that shared set.
 */
#include "data/printing/PrintTransports.h"

#include <memory>

namespace zanvo {

namespace {
std::unique_ptr<PrintTransports>& current() {
  static std::unique_ptr<PrintTransports> transports;
  return transports;
}
}  // namespace

PrintTransports systemPrintTransports(const SpoolerServer& spooler) {
  PrintTransports t;
  t.listSerialPorts = [] { return listSerialPortsAsync(); };
  t.writeSerial = [](const QString& port, const QByteArray& bytes, int baud) {
    return writeToSerialPortAsync(port, bytes, baud);
  };
  // Captured by value: the lambda outlives this call, and the default argument is a temporary.
  t.listSpoolerQueues = [spooler] { return listSpoolerQueuesAsync(spooler); };
  t.sendSpooler = [spooler](const QString& queue, const QByteArray& bytes) {
    return sendRawToSpoolerAsync(queue, bytes, QStringLiteral("Receipt"), spooler);
  };
  return t;
}

const PrintTransports& printTransports() {
  auto& t = current();
  if (!t) t = std::make_unique<PrintTransports>(systemPrintTransports());
  return *t;
}

void setPrintTransports(PrintTransports transports) {
  // Destroys the previous set, so references from printTransports() become invalid.
  current() = std::make_unique<PrintTransports>(std::move(transports));
}

}  // namespace zanvo
