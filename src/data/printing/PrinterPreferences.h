#pragma once
// The device's receipt printer and paper width in the preference store. Device-local, never
// synced; the printer setup screen writes them, every print reads them.
#include "core/printing/PrinterChoice.h"

#include <QString>
#include <optional>

namespace zanvo {

namespace printerKeys {
inline const QString kind = QStringLiteral("win_printer_kind");
inline const QString id = QStringLiteral("win_printer_id");
inline const QString label = QStringLiteral("win_printer_label");
inline const QString baud = QStringLiteral("win_printer_baud");
inline const QString paper = QStringLiteral("win_printer_paper");
}  // namespace printerKeys

// The stored printer; none when no id (or an empty one) is stored. The kind is the spooler only
// for the exact text "spooler"; the label defaults to the id and the baud to 9600 (also when a
// stored baud is not a positive number).
std::optional<WinPrinter> loadWinPrinter();
void saveWinPrinter(const WinPrinter& printer);
// Forgets the printer; the paper width stays.
void clearWinPrinter();

// 80 mm only for the exact text "mm80"; anything else is 58 mm.
ThermalPaper loadWinPaper();
void saveWinPaper(ThermalPaper paper);

}  // namespace zanvo
