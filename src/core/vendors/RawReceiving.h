#pragma once
// What a quantity-and-cost answer makes of an item on the restaurant receiving: a raw item
// keeps its typed quantity (2.5 kg); a product size is received in whole pieces, the typed
// quantity rounded (halves away from zero). An answer that gives nothing to receive (a
// quantity or cost of 0, an empty field, or a size quantity that rounds to 0 pieces) takes
// the item out of the receiving instead of writing an empty line.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace zanvo {

std::optional<double> rawLineQuantity(double typedQuantity, double cost);
std::optional<qint64> sizeLinePieces(double typedQuantity, double cost);
// A quantity as the lines show it: "3" when whole, "2.50" otherwise.
QString rawQuantityText(double quantity);
// The name a product size is offered under: the product's name, with " (label)" unless the
// label is empty or reads "default" in any letter case.
QString receivableSizeName(const QString& productName, const QString& sizeLabel);
// "1 item", "3 items".
QString receivingItemCount(qint64 count);

}  // namespace zanvo
