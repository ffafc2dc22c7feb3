/*
 * Splits a refund by subtracting in integer paisa, and writes an amount with its paisa when there
 * are any.
 */
#include "core/sale/RefundSplit.h"

#include "core/format/Format.h"
#include "core/sale/Money.h"

#include <algorithm>

namespace zanvo {

std::optional<RefundSplit> udhariRefundSplit(bool isReturn, const QString& paymentMethod, double total,
                                             std::optional<double> credit) {
  if (!isReturn || paymentMethod != QLatin1String("udhari")) return std::nullopt;
  const qint64 whole = std::max<qint64>(0, toPaisa(total));
  // Kept within 0 .. whole: a credit of 80 on a total of 62 gives 62 on account and 0 in cash.
  const qint64 onAccount = std::clamp<qint64>(toPaisa(credit.value_or(0)), 0, whole);
  return RefundSplit{fromPaisa(onAccount), fromPaisa(whole - onAccount)};
}

QString formatPkrWithPaisa(double amount) {
  const qint64 paisa = toPaisa(amount);
  if (paisa % 100 == 0) return formatPkr(double(paisa / 100));
  // The sign is written separately because -50 / 100 is 0 and would lose it.
  const qint64 magnitude = paisa < 0 ? -paisa : paisa;
  const QString rupees = formatPkrNoPrefix(double(magnitude / 100));
  return QStringLiteral("Rs ") + (paisa < 0 ? QStringLiteral("-") : QString()) + rupees + QLatin1Char('.') +
         QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace zanvo
