/*
 * Maps the results of the serial and spooler transports to sentences from the current language's
 * catalogue. An empty optional is the sign of success, so callers test for a value before showing
 * anything. The functions keep no state, and the texts are looked up at each call.
 */
#include "core/printing/PrintMessages.h"

#include "i18n/Strings.h"

namespace zanvo {

std::optional<QString> serialFailureMessage(const SerialWriteResult& r) {
  const auto& p = t().printing;
  switch (r.outcome) {
    case SerialOutcome::sent: return std::nullopt;
    case SerialOutcome::busy: return p.portBusy({.port = r.port});
    case SerialOutcome::gone: return p.portGone({.port = r.port});
    case SerialOutcome::noPermission: return p.portNoPermission({.port = r.port});
    case SerialOutcome::notSerial: return p.portNotSerial({.port = r.port});
    // The one serial failure that also names the speed.
    case SerialOutcome::baudRejected: return p.baudRejected({.port = r.port, .baud = r.baud});
    case SerialOutcome::sendFailed: return p.sendFailed({.port = r.port});
    case SerialOutcome::nothingSent: return p.nothingReached({.port = r.port});
    case SerialOutcome::partlySent: return p.partlyReached({.port = r.port});
  }
  // Catches a value outside the enumerators, so an unknown outcome reads as a failure and never as
  // sent.
  return p.sendFailed({.port = r.port});
}

std::optional<QString> spoolerFailureMessage(const SpoolerSendResult& r, const QString& queue) {
  switch (r.outcome) {
    case SpoolerOutcome::sent: return std::nullopt;
    case SpoolerOutcome::notConnected: return t().printing.spoolerNotConnected({.name = queue});
    // This sentence takes no queue name, unlike the one for notConnected.
    case SpoolerOutcome::notDelivered: return t().printing.spoolerNoResponse;
  }
  return t().printing.spoolerNoResponse;
}

// The reason is inserted as given, so it should already be readable to the cashier.
QString printFailedMessage(const QString& reason) { return t().printing.printFailed({.reason = reason}); }

QString printErrorMessage() { return t().printing.printError; }

QString serialPrinterLabel(const SerialPortInfo& port) {
  return port.description ? port.port + QStringLiteral(" (") + *port.description + QLatin1Char(')') : port.port;
}

QString spoolerPrinterLabel(const QString& queue) { return t().printing.systemPrinterLabel({.name = queue}); }

}  // namespace zanvo
