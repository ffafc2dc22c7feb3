/*
 * Derives the low and out states afresh from a product's stock figures; the filter reuses the same
 * two tests, and a single matching size puts a whole product in.
 */
#include "core/stock/StockLevels.h"

#include <algorithm>

namespace zanvo::stock {

bool isRunningOut(const ProductLevel& p) {
  if (!p.trackStock) return false;
  if (p.isWeighed) return p.weighedThreshold && *p.weighedThreshold >= p.weighedStock.value_or(0);
  // With no sizes, any_of returns false, so such a product is never low.
  return std::any_of(p.sizes.begin(), p.sizes.end(), [](const SizeLevel& s) {
    return s.stock <= s.threshold.value_or(kDefaultSizeThreshold);
  });
}

bool isOut(const ProductLevel& p) {
  if (!p.trackStock) return false;
  if (p.isWeighed) return p.weighedStock.value_or(0) < 1;
  return std::any_of(p.sizes.begin(), p.sizes.end(), [](const SizeLevel& s) { return s.stock < 1; });
}

bool passesFilter(StockFilter filter, const ProductLevel& p) {
  switch (filter) {
    case StockFilter::all: return true;
    case StockFilter::low: return isRunningOut(p);
    case StockFilter::out: return isOut(p);
  }
  return true;
}

}  // namespace zanvo::stock
