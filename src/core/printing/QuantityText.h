#pragma once
// The quantity of a weighed line as receipts print it, in the unit the product is sold by.
#include <QString>

namespace zanvo {

// kg and litre amounts are stored in thousandths (grams, millilitres) and print as the unit
// with exactly two decimals ("0.50 kg", "1.25 kg", "1.50 L"); gram, ml, piece and dozen amounts
// are whole numbers of their unit ("250 g", "500 ml", "3 pc", "2 dz"). No unit means kg; an
// unknown unit code prints after the number as it is.
QString weighedQuantityText(qint64 amount, const QString& unit);

}  // namespace zanvo
