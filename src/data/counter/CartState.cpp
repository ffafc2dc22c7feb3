/*
 * Sums the lines and derives the cart's totals afresh on each call, and builds changed copies that
 * leave the original as it was.
 */
#include "data/counter/CartState.h"

namespace zanvo {

CartTotals CartState::totals() const {
  double itemsSum = 0;
  for (const auto& i : items) itemsSum += i.lineTotal();
  double dealsSum = 0;
  for (const auto& d : deals) dealsSum += d.lineTotal();
  return computeCartTotals(itemsSum, dealsSum, discount, chhoot, exchange ? exchange->amount : 0.0);
}

CartState CartState::copyWith(Changes c) const {
  CartState s = *this;
  if (c.items) s.items = std::move(*c.items);
  if (c.deals) s.deals = std::move(*c.deals);
  if (c.discount) s.discount = *c.discount;
  if (c.chhoot) s.chhoot = *c.chhoot;
  // Resets rather than assigns, since clearing is the one change offered for the exchange.
  if (c.clearExchange) s.exchange.reset();
  return s;
}

}  // namespace zanvo
