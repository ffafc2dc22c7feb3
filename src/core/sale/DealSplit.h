#pragma once
// Splitting a deal's price over the sizes it holds, so each size's sale line carries its
// share of the money: by the weight of each size's own selling price, to the paisa.
#include <QtGlobal>
#include <vector>

namespace zanvo {

// One size inside a deal: its own selling price and how many of it one deal holds.
struct DealPart {
  double sellingPrice = 0;
  qint64 qtyPerDeal = 0;
};

// One part's share of a sold deal line.
struct DealShare {
  qint64 units = 0;      // deals sold x pieces per deal
  double unitPrice = 0;  // the share per piece, to the paisa
  double lineTotal = 0;  // the share, to the paisa
  bool operator==(const DealShare&) const = default;
};

// Splits `price` x `dealQuantity` (rounded to the paisa) over `parts`, in their order.
// Each part's weight is its selling price x pieces per deal over the sum of those (equal
// weights when that sum is 0). Every part but one gets a unit price rounded to the paisa
// and a share of exactly units x unit price; the part with the largest share takes what is
// left, so the shares add up to the deal's money exactly and none is below 0 (when rounding
// the others up would leave it short, the others are rounded down instead). A part with no
// pieces gets unit price 0 and share 0. Negative prices and quantities count as 0.
std::vector<DealShare> splitDealPrice(double price, qint64 dealQuantity, const std::vector<DealPart>& parts);

}  // namespace zanvo
