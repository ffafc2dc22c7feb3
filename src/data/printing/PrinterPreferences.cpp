/*
 * Maps the printer and the paper width to separate text and number keys in the preference store.
 * Loading tolerates missing or odd values by falling back to defaults, and the stored id alone
 * decides whether a printer exists.
 */
#include "data/printing/PrinterPreferences.h"

#include "platform/prefs/Preferences.h"

namespace zanvo {

std::optional<WinPrinter> loadWinPrinter() {
  Preferences& prefs = preferences();
  const auto id = prefs.getString(printerKeys::id);
  if (!id || id->isEmpty()) return std::nullopt;
  WinPrinter p;
  // A missing or unknown kind becomes serial.
  p.kind = prefs.getString(printerKeys::kind) == QStringLiteral("spooler") ? WinPrinterKind::spooler
                                                                          : WinPrinterKind::serial;
  p.id = *id;
  p.label = prefs.getString(printerKeys::label).value_or(*id);
  const auto baud = prefs.getInt(printerKeys::baud);
  // Tested before the cast to int, so an oversized stored number cannot be narrowed. 115200 is
  // kept; 0, -1 and 5000000 become 9600.
  p.baud = baud && *baud > 0 && *baud <= 4'000'000 ? int(*baud) : 9600;
  return p;
}

// Overwrites all four printer keys, so nothing of the former printer remains. A printer with an
// empty id would load back as none.
void saveWinPrinter(const WinPrinter& printer) {
  Preferences& prefs = preferences();
  prefs.setString(printerKeys::kind,
                  printer.kind == WinPrinterKind::spooler ? QStringLiteral("spooler") : QStringLiteral("serial"));
  prefs.setString(printerKeys::id, printer.id);
  prefs.setString(printerKeys::label, printer.label);
  prefs.setInt(printerKeys::baud, printer.baud);
}

void clearWinPrinter() {
  Preferences& prefs = preferences();
  prefs.remove(printerKeys::kind);
  prefs.remove(printerKeys::id);
  prefs.remove(printerKeys::label);
  prefs.remove(printerKeys::baud);
}

ThermalPaper loadWinPaper() {
  return preferences().getString(printerKeys::paper) == QStringLiteral("mm80") ? ThermalPaper::mm80
                                                                              : ThermalPaper::mm58;
}

void saveWinPaper(ThermalPaper paper) {
  preferences().setString(printerKeys::paper,
                          paper == ThermalPaper::mm80 ? QStringLiteral("mm80") : QStringLiteral("mm58"));
}

}  // namespace zanvo
