#pragma once
// Money in whole paisa (1/100 of a rupee). Amounts are kept and stored as real rupees, but
// every sum that the user sees as a bill, every comparison and the round-down are worked
// out on whole paisa, so 1044.83 + 1847.24 + 207.93 is exactly Rs 3,100 and not
// 3,099.9999999999995.
#include <QtGlobal>

namespace zanvo {

// The largest amount the cart works with: Rs 10 trillion, far above any bill, and small
// enough that every paisa count stays exact as a double.
inline constexpr qint64 kMaxPaisa = 1'000'000'000'000'000;

// round(rupees x 100), halves away from zero, limited to +-kMaxPaisa; NaN counts as 0.
qint64 toPaisa(double rupees);
// The real number of rupees nearest to `paisa` / 100 (the same value round(x x 100) / 100
// gives).
inline double fromPaisa(qint64 paisa) { return double(paisa) / 100.0; }
// round(x x 100) / 100 with halves away from zero.
inline double roundToPaisa(double rupees) { return fromPaisa(toPaisa(rupees)); }

}  // namespace zanvo
