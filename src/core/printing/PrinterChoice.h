#pragma once
// The device's receipt printer: which transport reaches it, what it is called, its serial
// speed, and the paper width it prints on.
#include <QString>

namespace zanvo {

// Stored as "mm58" / "mm80"; 58 mm is the default.
enum class ThermalPaper { mm58, mm80 };

// Stored as "serial" / "spooler": a serial port (USB cable or Bluetooth), or a queue of the
// system's print spooler.
enum class WinPrinterKind { serial, spooler };

struct WinPrinter {
  WinPrinterKind kind = WinPrinterKind::serial;
  QString id;     // the port name ("ttyUSB0") or the spooler queue name; what the transport opens
  QString label;  // what the user sees
  int baud = 9600;

  WinPrinter copyWith(int newBaud) const { return WinPrinter{kind, id, label, newBaud}; }
  bool operator==(const WinPrinter&) const = default;
};

// Characters per line at the standard 12-dot font, and the printable width in dots.
constexpr int charsPerLine(ThermalPaper paper) { return paper == ThermalPaper::mm80 ? 48 : 32; }
constexpr int printableDots(ThermalPaper paper) { return paper == ThermalPaper::mm80 ? 576 : 384; }

}  // namespace zanvo
