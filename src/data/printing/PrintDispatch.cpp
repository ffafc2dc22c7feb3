/*
 * Takes a receipt from document to printer and reduces each result to an outcome the screen can
 * show. printReceipt calls printViaWindowsPrinter, which loads the saved printer; the document is
 * then rendered to bytes and sent by serial port or spooler. The layers in between answer with
 * optional texts whose meaning changes on the way up, so read each return value with care.
 */
#include "data/printing/PrintDispatch.h"

#include "core/crash/CrashReporting.h"
#include "core/printing/PrintMessages.h"
#include "core/printing/ReceiptRenderer.h"
#include "data/printing/PrintTransports.h"
#include "data/printing/PrinterPreferences.h"
#include "i18n/Strings.h"
#include "platform/errors/Errors.h"

#include <QCoro/QCoroFuture>

namespace zanvo {

namespace {

// Rethrows to find the type, so `failure` must not be null. AppError is tried first to use its own
// message rather than what().
QString failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const AppError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace

QCoro::Task<std::optional<QString>> sendToWindowsPrinter(WinPrinter printer, QByteArray bytes) {
  // A copy, because setPrintTransports may destroy the shared set while this coroutine is
  // suspended.
  const PrintTransports transports = printTransports();
  if (printer.kind == WinPrinterKind::serial) {
    // Outside any try: a serial future that throws goes up to the caller, unlike a spooler one.
    const SerialWriteResult result = co_await transports.writeSerial(printer.id, bytes, printer.baud);
    co_return serialFailureMessage(result);
  }

  std::exception_ptr failure;
  try {
    const SpoolerSendResult result = co_await transports.sendSpooler(printer.id, bytes);
    co_return spoolerFailureMessage(result, printer.id);
  } catch (...) {
    failure = std::current_exception();
  }
  reportOperationFailure(failure, QString(), QStringLiteral("windows_printer"));
  co_return printFailedMessage(failureText(failure));
}

QCoro::Task<std::optional<QString>> printReceiptWindows(WinPrinter printer, ReceiptDoc doc) {
  // The paper width is read anew for each print, so a changed setting applies to the next receipt.
  const QByteArray bytes = renderReceiptBytes(doc, loadWinPaper());
  co_return co_await sendToWindowsPrinter(std::move(printer), bytes);
}

QCoro::Task<std::optional<QString>> printViaWindowsPrinter(ReceiptDoc doc) {
  const auto printer = loadWinPrinter();
  if (!printer) co_return std::nullopt;
  const auto message = co_await printReceiptWindows(*printer, std::move(doc));
  // Here "none" changes meaning: below it was success, from here on it means no saved printer.
  // Success therefore becomes an empty text.
  co_return message.value_or(QString());
}

QCoro::Task<PrintOutcome> printReceipt(ReceiptDoc doc) {
  std::optional<QString> result;
  std::exception_ptr failure;
  try {
    result = co_await printViaWindowsPrinter(std::move(doc));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Nothing reached the printer; saying nothing would look like a successful print.
    reportOperationFailure(failure, QString(), QStringLiteral("printer.receipt"));
    co_return PrintOutcome{PrintOutcome::Kind::failed, printErrorMessage(), true};
  }
  if (!result) co_return PrintOutcome{PrintOutcome::Kind::noPrinter, t().ui.noPrinter};
  if (result->isEmpty()) co_return PrintOutcome{PrintOutcome::Kind::printed, QString()};
  // Reached when the transport answered with a failure sentence. The report carries a fixed text;
  // the sentence goes to the screen, and `beforeSend` stays false, so printSaleCopy still counts
  // the copy.
  reportHandled(InvalidStateError(QStringLiteral("Receipt print failed")), QString(), QStringLiteral("printer.receipt"));
  co_return PrintOutcome{PrintOutcome::Kind::failed, *result};
}

}  // namespace zanvo
