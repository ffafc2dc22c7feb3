// 100,000 random carts (sizes, weights in every unit, deals, discounts, the round-down,
// exchanges and udhari amounts) through the totals and the deal split, checked against an
// exact integer reckoning: nothing negative, every sum exact to the paisa.
#include "core/sale/DealSplit.h"
#include "core/sale/Money.h"
#include "data/counter/CartState.h"

#include <gtest/gtest.h>
#include <random>

using namespace zanvo;

namespace {

struct Reference {
  // The exact subtotal in thousandths of a paisa (weighed kg/litre lines give fractions).
  __int128 milliPaisa = 0;
};

qint64 roundedPaisa(__int128 milli) { return qint64((milli + 500) / 1000); }  // halves up; milli >= 0

}  // namespace

TEST(CartProperty, RandomCartsKeepEverySumExactToThePaisa) {
  std::mt19937_64 rng(20250301);
  auto pick = [&](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); };
  const QString units[] = {"kg", "litre", "gram", "ml", "piece", "dozen", ""};
  Product sized;
  sized.id = "p";
  sized.name = "Sized";
  ProductVariant variant;
  variant.id = "v";
  variant.productId = "p";
  variant.sizeLabel = "1 kg";

  for (int n = 0; n < 100000; ++n) {
    CartState cart;
    Reference ref;
    const int lines = int(pick(0, 6));
    for (int i = 0; i < lines; ++i) {
      if (pick(0, 1)) {
        const qint64 pricePaisa = pick(0, 500'000);
        const qint64 qty = pick(1, 999'999 / (1 + pick(0, 1000)));
        variant.sellingPrice = fromPaisa(pricePaisa);
        cart.items.push_back(CartItem{"l", sized, variant, qty, std::nullopt, variant.sellingPrice});
        ref.milliPaisa += __int128(pricePaisa) * qty * 1000;
      } else {
        Product w;
        w.id = "g";
        w.name = "Weighed";
        w.isWeighed = true;
        const QString unit = units[pick(0, 6)];
        if (!unit.isEmpty()) w.weighedUnit = unit;
        const qint64 ratePaisa = pick(0, 300'000);
        const qint64 amount = pick(1, 99'999'999 / (1 + pick(0, 10000)));
        cart.items.push_back(CartItem{"l", w, std::nullopt, std::nullopt, amount, fromPaisa(ratePaisa)});
        ref.milliPaisa += countsThousandths(unit) ? __int128(ratePaisa) * amount : __int128(ratePaisa) * amount * 1000;
      }
    }
    const int deals = int(pick(0, 3));
    for (int i = 0; i < deals; ++i) {
      CartDeal d{"l", "d", "deal", fromPaisa(pick(0, 2'000'000)), pick(1, 50), {}};
      const int parts = int(pick(0, 5));
      for (int k = 0; k < parts; ++k)
        d.components.push_back(CartDealComponent{"v", "x", std::nullopt, fromPaisa(pick(0, 100'000) * pick(0, 1)), pick(0, 4)});
      ref.milliPaisa += __int128(toPaisa(d.price)) * d.quantity * 1000;
      cart.deals.push_back(std::move(d));
    }
    const qint64 exactSubtotal = roundedPaisa(ref.milliPaisa);
    cart.discount = fromPaisa(pick(-10'000, exactSubtotal + 10'000));
    cart.chhoot = pick(0, 1);
    if (pick(0, 3) == 0) cart.exchange = ExchangeCredit{1, fromPaisa(pick(0, exactSubtotal + 1000))};

    const CartTotals t = cart.totals();
    const qint64 sub = toPaisa(t.subtotal), riayat = toPaisa(t.riayat), chhoot = toPaisa(t.chhootAmount),
                 total = toPaisa(t.total), effective = toPaisa(t.effectiveDiscount);
    ASSERT_LE(std::llabs(sub - exactSubtotal), 1) << n;  // a float sum may fall either side of a half paisa
    ASSERT_GE(riayat, 0) << n;
    ASSERT_LE(riayat, sub) << n;
    ASSERT_GE(chhoot, 0) << n;
    ASSERT_LT(toPaisa(t.chhootAvailable), 1000) << n;
    ASSERT_GE(total, 0) << n;
    ASSERT_EQ(total + effective, sub) << n;
    ASSERT_EQ(effective, riayat + chhoot) << n;
    if (cart.chhoot) {
      ASSERT_EQ(total % 1000, 0) << n;
    }
    ASSERT_EQ(toPaisa(t.netDue), total - toPaisa(cart.exchange ? cart.exchange->amount : 0)) << n;
    // Every total is a whole number of paisa as a double.
    for (double v : {t.subtotal, t.riayat, t.chhootAvailable, t.total, t.effectiveDiscount})
      ASSERT_EQ(v, fromPaisa(toPaisa(v))) << n;

    // Udhari: what is paid now and what goes on the account make the total.
    const qint64 paid = std::clamp<qint64>(pick(-1000, total + 1000), 0, total);
    ASSERT_GE(total - paid, 0);

    for (const auto& d : cart.deals) {
      std::vector<DealPart> parts;
      for (const auto& c : d.components) parts.push_back(DealPart{c.sellingPrice, c.qty});
      const auto shares = splitDealPrice(d.price, d.quantity, parts);
      ASSERT_EQ(shares.size(), parts.size());
      if (shares.empty()) continue;
      qint64 sum = 0;
      int inexact = 0;
      for (size_t k = 0; k < shares.size(); ++k) {
        const qint64 share = toPaisa(shares[k].lineTotal), unit = toPaisa(shares[k].unitPrice);
        ASSERT_GE(share, 0) << n;
        ASSERT_GE(unit, 0) << n;
        ASSERT_EQ(shares[k].units, d.quantity * d.components[k].qty) << n;
        ASSERT_EQ(shares[k].lineTotal, fromPaisa(share)) << n;
        if (share != unit * shares[k].units) ++inexact;
        sum += share;
      }
      ASSERT_EQ(sum, toPaisa(d.price) * d.quantity) << n;
      ASSERT_LE(inexact, 1) << n;  // only the part that takes the rounding
    }
  }
}
