#pragma once
// What the cashier reads when a print does not go through, in the current language, and the
// labels under which printers are offered.
#include "platform/printing/CupsSpooler.h"
#include "platform/printing/SerialPorts.h"
#include "platform/printing/SerialWriter.h"

#include <QString>
#include <optional>

namespace zanvo {

// The sentence for a serial outcome, naming the port; none when the job was sent.
std::optional<QString> serialFailureMessage(const SerialWriteResult& result);
// The sentence for a spooler outcome, naming the queue; none when the job was sent.
std::optional<QString> spoolerFailureMessage(const SpoolerSendResult& result, const QString& queue);
// "Print failed: " and the failure's own text.
QString printFailedMessage(const QString& reason);
// A failure before anything was sent (preferences, rendering, a worker that broke).
QString printErrorMessage();

// "ttyUSB0 (USB cable)", or the bare port name without a description.
QString serialPrinterLabel(const SerialPortInfo& port);
// The queue name followed by the words for a printer of the system's print spooler.
QString spoolerPrinterLabel(const QString& queue);

}  // namespace zanvo
