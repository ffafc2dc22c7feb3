/*
 * Prices cart lines and adds up the cart. Line prices stay in rupees as doubles, while the totals
 * are worked out in whole paisa so that their subtractions are exact, then converted back. Weighed
 * lines depend on countsThousandths for both price and label, so the two read the quantity alike.
 */
#include "core/sale/CartMath.h"

#include "core/format/Format.h"
#include "core/sale/Money.h"

#include <algorithm>

namespace zanvo {

bool countsThousandths(const QString& unit) {
  return unit.isEmpty() || unit == QLatin1String("kg") || unit == QLatin1String("litre");
}

double sizeLineTotal(double unitPrice, qint64 pieces) { return unitPrice * double(pieces); }

double weighedLineTotal(double rate, qint64 n, const QString& unit) {
  // 250 g at a rate of 480 per kg is 480 * 0.25 = 120.
  if (countsThousandths(unit)) return rate * (double(n) / 1000.0);
  return rate * double(n);
}

QString weighedQuantityLabel(qint64 n, const QString& unit) {
  if (countsThousandths(unit)) {
    const bool litre = unit == QLatin1String("litre");
    if (n < 1000) return QString::number(n) + (litre ? QStringLiteral(" ml") : QStringLiteral(" g"));
    return QString::number(double(n) / 1000.0, 'f', 2) + (litre ? QStringLiteral(" litre") : QStringLiteral(" kg"));
  }
  return QString::number(n) + QLatin1Char(' ') + shortUnit(unit);
}

CartTotals computeCartTotals(double itemsSum, double dealsSum, double discount, bool chhoot, double exchangeCredit) {
  const qint64 subtotal = toPaisa(itemsSum + dealsSum);
  // The discount cannot exceed the subtotal. The inner max keeps the upper bound from falling
  // below 0, where clamp is undefined.
  const qint64 riayat = std::clamp<qint64>(toPaisa(discount), 0, std::max<qint64>(subtotal, 0));
  const qint64 payable = subtotal - riayat;
  // Rs 1,234.50 is 123450 paisa, so 450 can be dropped, leaving Rs 1,230. A payable under Rs 10
  // can be dropped whole.
  const qint64 available = payable > 0 ? payable % 1000 : 0;  // Rs 10 = 1000 paisa
  const qint64 chhootAmount = chhoot ? available : 0;
  const qint64 total = payable - chhootAmount;
  CartTotals t;
  t.subtotal = fromPaisa(subtotal);
  t.riayat = fromPaisa(riayat);
  t.chhootAvailable = fromPaisa(available);
  t.chhootAmount = fromPaisa(chhootAmount);
  t.total = fromPaisa(total);
  t.effectiveDiscount = fromPaisa(riayat + chhootAmount);
  // Negative when the credit exceeds the total.
  t.netDue = fromPaisa(total - toPaisa(exchangeCredit));
  return t;
}

}  // namespace zanvo
