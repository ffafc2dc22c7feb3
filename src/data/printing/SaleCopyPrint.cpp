/*
 * Prints a receipt, then records the copy, turning a failed record into text for the screen.
 */
#include "data/printing/SaleCopyPrint.h"

#include "core/errors/UserFacingError.h"
#include "data/saleshistory/SaleDetailQueries.h"

namespace zanvo {

QCoro::Task<SaleCopyOutcome> printSaleCopy(ReceiptDoc doc, QString saleId) {
  SaleCopyOutcome out;
  out.print = co_await printReceipt(std::move(doc));
  if (out.print.beforeSend) co_return out;
  try {
    out.counted = recordSalePrint(saleId) > 0;
  } catch (...) {
    const UserFacingError e = describeForUser(std::current_exception());
    out.countFailure = e.message;
    // The second line tells the user the fate of the data, where one is known.
    if (const auto fate = fateSentence(e.fate)) out.countFailure += QStringLiteral("\n") + *fate;
  }
  co_return out;
}

}  // namespace zanvo
