#pragma once
// Every printer this computer can reach, as choices for the printer setup.
#include "core/printing/PrinterChoice.h"

#include <QCoro/QCoroTask>
#include <vector>

namespace zanvo {

// The serial ports first (USB cables, then Bluetooth links and built-in ports), then the
// queues of the system print spooler; every choice starts at 9600 baud. A failing spooler
// listing is reported under "windows_printer" and leaves the serial ports; a failing serial
// listing reaches the caller.
QCoro::Task<std::vector<WinPrinter>> discoverWindowsPrinters();

}  // namespace zanvo
