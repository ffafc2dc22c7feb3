#pragma once
// A customer with its credit balance (the customer picker's rows) and a customer's
// position against its credit limit (the picker and the checkout).
#include "core/sale/Money.h"
#include "data/customers/Customer.h"

namespace zanvo {

struct CreditStanding {
  std::optional<double> limit;  // null or not above 0: no limit
  double alreadyOwes = 0;       // the balance before the sale
  double thisSale = 0;          // the part of this sale that goes on credit

  // Compared and subtracted in whole paisa: 10.06 + 15.50 owed against a limit of 25.56 is at the
  // limit, not over it.
  bool hasLimit() const { return limit && toPaisa(*limit) > 0; }
  bool exceedsLimit() const { return hasLimit() && toPaisa(alreadyOwes) + toPaisa(thisSale) > toPaisa(*limit); }
  double amountOver() const {
    return exceedsLimit() ? fromPaisa(toPaisa(alreadyOwes) + toPaisa(thisSale) - toPaisa(*limit)) : 0;
  }
  bool wasAlreadyOver() const { return hasLimit() && toPaisa(alreadyOwes) > toPaisa(*limit); }
  // What could still go on credit before this sale; none without a limit.
  std::optional<double> availableBefore() const {
    if (!hasLimit()) return std::nullopt;
    const qint64 left = toPaisa(*limit) - toPaisa(alreadyOwes);
    return left < 0 ? 0 : fromPaisa(left);
  }
  bool operator==(const CreditStanding&) const = default;
};

struct CustomerWithCredit {
  Customer customer;
  double balance = 0;  // the customer's account balance, 0 without an account

  CreditStanding standing() const { return CreditStanding{customer.creditLimit, balance, 0}; }
  bool operator==(const CustomerWithCredit&) const = default;
};

}  // namespace zanvo
