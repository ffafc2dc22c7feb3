#pragma once
// How a raw item's numbers read on its row and in its form.
#include <QString>

namespace zanvo {

// "12 pcs" for pieces; otherwise one decimal when there is a fraction: "2.5 kg", "10 litre".
QString rawItemStockText(double stock, const QString& unit);
// "2.5 kg in stock · Rs 450/kg".
QString rawItemStockLine(double stock, double unitCost, const QString& unit);
// A threshold above 0 with the stock at or below it.
bool rawItemIsLow(double stock, double lowStockThreshold);
// A stored number as form text: empty for 0, two decimals with a fraction (0.50), else none (5).
QString rawItemFieldText(double value);

}  // namespace zanvo
