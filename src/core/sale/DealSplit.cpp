#include "core/sale/DealSplit.h"

#include "core/sale/Money.h"

#include <algorithm>
#include <cmath>

namespace zanvo {

namespace {
// Far above any real deal; keeps units x unit price inside 64 bits.
constexpr qint64 kMaxUnits = 1'000'000'000'000;

qint64 unitsOf(qint64 deals, qint64 perDeal) {
  if (deals <= 0 || perDeal <= 0) return 0;
  if (perDeal > kMaxUnits / deals) return kMaxUnits;
  return deals * perDeal;
}
}  // namespace

std::vector<DealShare> splitDealPrice(double price, qint64 dealQuantity, const std::vector<DealPart>& parts) {
  const size_t n = parts.size();
  std::vector<DealShare> out(n);
  if (n == 0) return out;
  const qint64 money = std::max<qint64>(0, toPaisa(price * double(std::max<qint64>(dealQuantity, 0))));

  double weightSum = 0;
  for (const auto& p : parts) weightSum += std::max(0.0, p.sellingPrice) * double(std::max<qint64>(p.qtyPerDeal, 0));

  // Each part's exact share in paisa, before rounding.
  std::vector<double> ideal(n);
  for (size_t i = 0; i < n; ++i) {
    out[i].units = unitsOf(dealQuantity, parts[i].qtyPerDeal);
    const double w = weightSum > 0 && std::isfinite(weightSum)
                         ? std::max(0.0, parts[i].sellingPrice) * double(std::max<qint64>(parts[i].qtyPerDeal, 0)) / weightSum
                         : 1.0 / double(n);
    ideal[i] = std::isfinite(w) ? w * double(money) : 0;
  }

  // The part that takes the rounding: the largest share among parts that hold pieces (the
  // first of equals); without any, the first part.
  size_t taker = 0;
  bool found = false;
  for (size_t i = 0; i < n; ++i) {
    if (out[i].units < 1) continue;
    if (!found || ideal[i] > ideal[taker]) taker = i;
    found = true;
  }

  auto othersShare = [&](bool roundDown) {
    qint64 sum = 0;
    for (size_t i = 0; i < n; ++i) {
      if (i == taker) continue;
      qint64 unit = 0;
      if (out[i].units >= 1) {
        const double per = ideal[i] / double(out[i].units);
        unit = qint64(roundDown ? std::floor(per) : std::round(per));
      }
      out[i].unitPrice = fromPaisa(unit);
      out[i].lineTotal = fromPaisa(unit * out[i].units);
      sum += unit * out[i].units;
    }
    return sum;
  };
  qint64 allocated = othersShare(false);
  if (allocated > money) allocated = othersShare(true);
  if (allocated > money) {  // cannot happen (rounded down, the others hold at most their exact shares)
    for (size_t i = 0; i < n; ++i) out[i] = DealShare{out[i].units, 0, 0};
    allocated = 0;
  }

  const qint64 rest = money - allocated;
  out[taker].lineTotal = fromPaisa(rest);
  out[taker].unitPrice = out[taker].units >= 1 ? fromPaisa(qint64(std::round(double(rest) / double(out[taker].units)))) : 0;
  return out;
}

}  // namespace zanvo
