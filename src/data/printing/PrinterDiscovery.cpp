/*
 * Builds the setup screen's printer list by awaiting the serial listing, then the spooler's, and
 * appending the results in that order.
 */
#include "data/printing/PrinterDiscovery.h"

#include "core/crash/CrashReporting.h"
#include "core/printing/PrintMessages.h"
#include "data/printing/PrintTransports.h"

#include <QCoro/QCoroFuture>

namespace zanvo {

QCoro::Task<std::vector<WinPrinter>> discoverWindowsPrinters() {
  // A copy, so a change of transports while this waits cannot pull them away.
  const PrintTransports transports = printTransports();
  std::vector<WinPrinter> found;

  // Not guarded: if this throws, the spooler is not asked at all.
  const std::vector<SerialPortInfo> ports = co_await transports.listSerialPorts();
  for (const auto& port : ports) {
    found.push_back(WinPrinter{WinPrinterKind::serial, port.port, serialPrinterLabel(port), 9600});
  }

  std::vector<SpoolerQueue> queues;
  std::exception_ptr failure;
  try {
    queues = co_await transports.listSpoolerQueues();
  } catch (...) {
    // `queues` stays empty on failure, so the second loop adds nothing and the serial choices
    // survive.
    failure = std::current_exception();
  }
  if (failure) reportOperationFailure(failure, QString(), QStringLiteral("windows_printer"));
  for (const auto& queue : queues) {
    // The baud only fills the field; sendToWindowsPrinter uses it for serial printers alone.
    found.push_back(WinPrinter{WinPrinterKind::spooler, queue.name, spoolerPrinterLabel(queue.name), 9600});
  }
  co_return found;
}

}  // namespace zanvo
