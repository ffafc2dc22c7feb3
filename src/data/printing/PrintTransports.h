#pragma once
// The two ways a print job leaves the program (a serial port, the system print spooler) and the
// listings of what each can reach. Every call runs on a worker and answers through a future;
// tests swap in their own transports.
#include "platform/printing/CupsSpooler.h"
#include "platform/printing/SerialPorts.h"
#include "platform/printing/SerialWriter.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <vector>

namespace zanvo {

struct PrintTransports {
  std::function<QFuture<std::vector<SerialPortInfo>>()> listSerialPorts;
  std::function<QFuture<SerialWriteResult>(const QString& port, const QByteArray& bytes, int baud)> writeSerial;
  std::function<QFuture<std::vector<SpoolerQueue>>()> listSpoolerQueues;
  std::function<QFuture<SpoolerSendResult>(const QString& queue, const QByteArray& bytes)> sendSpooler;
};

// The real transports; `spooler` picks the print server (the system's own by default).
PrintTransports systemPrintTransports(const SpoolerServer& spooler = {});

// The transports in use: the system's until setPrintTransports replaces them.
const PrintTransports& printTransports();
void setPrintTransports(PrintTransports transports);

}  // namespace zanvo
