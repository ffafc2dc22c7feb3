#pragma once
// How the money of a refund of an udhari sale went back: the part credited to the customer's
// account (the ledger row the refund wrote) and the rest, handed back in cash. Worked out in
// whole paisa so the two parts always add up to the refund's total.
#include <QString>
#include <optional>

namespace zanvo {

struct RefundSplit {
  double onAccount = 0;  // taken off the customer's udhari balance
  double cashBack = 0;   // given back at the counter
  bool operator==(const RefundSplit&) const = default;
};

// Only a refund paid by "udhari" has a split; `credit` is the ledger credit it wrote (none or
// nothing when the sale had been paid at the counter or had no account), capped at the total.
std::optional<RefundSplit> udhariRefundSplit(bool isReturn, const QString& paymentMethod, double total,
                                             std::optional<double> credit);

// "Rs 17.50" when paisa are left, else as formatPkr ("Rs 62"): a split must show what it adds to.
QString formatPkrWithPaisa(double amount);

}  // namespace zanvo
