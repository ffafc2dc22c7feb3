#pragma once
// Prints one copy of a sale's receipt and counts it. The count is kept here rather than by the
// screen that asked: a cashier who taps Print and moves on (New Sale, closing a sheet) before the
// printer answers still gets the copy counted, so the next print says DUPLICATE.
#include "core/printing/ReceiptDoc.h"
#include "data/printing/PrintDispatch.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace zanvo {

struct SaleCopyOutcome {
  PrintOutcome print;
  bool counted = false;       // a sale_prints row was written for this copy
  QString countFailure;       // the sentence to show when writing that row failed
};

// Awaits `printReceipt(doc)`, then records the copy for `saleId` whatever the printer answered
// (also with no printer saved), except when the print broke before anything was sent: nothing
// was printed then, so nothing is counted. Never throws; the coroutine runs to its end even when
// the caller drops the task.
QCoro::Task<SaleCopyOutcome> printSaleCopy(ReceiptDoc doc, QString saleId);

}  // namespace zanvo
