#include "core/vendors/VendorPaymentRules.h"

#include "core/format/Format.h"
#include "core/sale/Money.h"
#include "core/vendors/ReceivingEntry.h"
#include "i18n/Strings.h"

#include <algorithm>

namespace zanvo {

double typedPaymentAmount(const QString& text) { return parseTypedDecimal(text).value_or(0); }

bool owesSomething(double owed) { return toPaisa(owed) > 0; }

bool paymentButtonDisabled(const QString& amountText, double owed, bool saving) {
  if (saving) return true;
  const qint64 amount = toPaisa(typedPaymentAmount(amountText));
  return amount <= 0 || amount > toPaisa(owed) || !owesSomething(owed);
}

std::optional<QString> paymentRefusal(const QString& amountText, double owed) {
  const qint64 amount = toPaisa(typedPaymentAmount(amountText));
  if (amount <= 0) return t().vendors.enterAmountAboveZero;
  if (amount > toPaisa(owed)) return t().vendors.cannotExceedOwed({.amount = formatPkr(owed)});
  return std::nullopt;
}

QString paymentFieldText(double amount) { return QString::number(fromPaisa(toPaisa(amount)), 'f', 2); }

QString dueFieldText(double due) {
  const qint64 p = toPaisa(due);
  if (p % 100 == 0) return QString::number(p / 100);
  return QString::number(fromPaisa(p), 'f', 2);
}

double receiptDue(double totalCost, double amountPaid) {
  return fromPaisa(std::max<qint64>(0, toPaisa(totalCost) - toPaisa(amountPaid)));
}

}  // namespace zanvo
