#pragma once
// The one way the program prints a receipt: read the saved printer and paper, render the
// document, send the bytes over the printer's transport, and say what happened.
#include "core/printing/PrinterChoice.h"
#include "core/printing/ReceiptDoc.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace zanvo {

struct PrintOutcome {
  enum class Kind {
    printed,    // delivered; nothing to show
    noPrinter,  // no printer saved; offer the printer setup
    failed,     // not printed; `message` says why (already reported)
  };
  Kind kind = Kind::printed;
  QString message;  // the noPrinter text, or the failure sentence; empty when printed
  bool beforeSend = false;  // failed before anything went to the printer (no copy to count)
  bool operator==(const PrintOutcome&) const = default;
};

// Sends raw bytes to a printer: none on success, else the sentence for the user. A spooler
// failure that throws is reported under "windows_printer" and answers "Print failed: ...".
// Anything else that throws (a serial worker that broke) reaches the caller.
QCoro::Task<std::optional<QString>> sendToWindowsPrinter(WinPrinter printer, QByteArray bytes);

// Renders the document for the saved paper width and sends it: none on success, else the
// sentence for the user.
QCoro::Task<std::optional<QString>> printReceiptWindows(WinPrinter printer, ReceiptDoc doc);

// None when no printer is saved, the empty text when the job was delivered, else the sentence.
QCoro::Task<std::optional<QString>> printViaWindowsPrinter(ReceiptDoc doc);

// Prints on the saved printer and never throws. Every failure, also one before anything was
// sent (reading the preferences, rendering, a worker that broke), comes back as `failed` with
// a sentence to show and is reported under "printer.receipt"; having no printer is not a
// failure and is not reported.
QCoro::Task<PrintOutcome> printReceipt(ReceiptDoc doc);

}  // namespace zanvo
