#pragma once
// The arithmetic of the sale cart on plain numbers: line totals, the bill's totals with
// the discount (riayat) and the round-down to a multiple of Rs 10 (chhoot), and how a
// weighed quantity is written. The cart's value types (data/cart) feed these.
#include <QString>
#include <QtGlobal>

namespace zanvo {

// Whether a weighed unit counts its quantity in thousandths: grams of "kg" and millilitres
// of "litre". An empty (absent) unit counts as "kg"; every other unit counts whole units.
bool countsThousandths(const QString& weighedUnit);

// unit price x pieces.
double sizeLineTotal(double unitPrice, qint64 pieces);
// rate x (n / 1000) for "kg" and "litre" (the division first), rate x n for other units.
double weighedLineTotal(double ratePerUnit, qint64 baseUnits, const QString& weighedUnit);

// The quantity of a weighed line as the cart shows it: "750 g" and "1.50 kg" for kg,
// "250 ml" and "1.50 litre" for litre, else n and the unit's short form ("6 dz").
QString weighedQuantityLabel(qint64 baseUnits, const QString& weighedUnit);

struct CartTotals {
  double subtotal = 0;           // the lines and deals, to the paisa
  double riayat = 0;             // the discount in force: the one asked for, within 0 .. subtotal
  double chhootAvailable = 0;    // what the round-down would take off (0 .. 9.99)
  double chhootAmount = 0;       // what it takes off: chhootAvailable with the switch on, else 0
  double total = 0;              // subtotal - riayat - chhootAmount
  double effectiveDiscount = 0;  // riayat + chhootAmount, the discount a sale records
  double netDue = 0;             // total - the exchange credit; negative when credit is left over
  bool operator==(const CartTotals&) const = default;
};

// The bill of a cart whose item lines add up to `itemsSum` and whose deals add up to
// `dealsSum` (both as computed, unrounded). Worked out on whole paisa: the subtotal is
// rounded to the paisa once, the discount is kept within 0 .. subtotal, and the round-down
// takes the remainder of (subtotal - riayat) modulo Rs 10.
CartTotals computeCartTotals(double itemsSum, double dealsSum, double discount, bool chhoot,
                             double exchangeCredit = 0);

}  // namespace zanvo
