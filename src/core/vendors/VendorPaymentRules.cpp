/*
 * Settles vendor amounts in whole paisa before comparing or subtracting them.
 */
#include "core/vendors/VendorPaymentRules.h"

#include "core/sale/Money.h"

#include <algorithm>

namespace zanvo {

bool owesSomething(double owed) { return toPaisa(owed) > 0; }

QString dueFieldText(double due) {
  const qint64 p = toPaisa(due);
  if (p % 100 == 0) return QString::number(p / 100);
  return QString::number(fromPaisa(p), 'f', 2);
}

double receiptDue(double totalCost, double amountPaid) {
  // An overpaid receipt owes nothing: cost 100 with 120 paid gives 0, not -20.
  return fromPaisa(std::max<qint64>(0, toPaisa(totalCost) - toPaisa(amountPaid)));
}

}  // namespace zanvo
