/*
 * Converts rupees to integer paisa, screening NaN and amounts beyond the limit before the cast,
 * where they would be undefined behaviour.
 */
#include "core/sale/Money.h"

#include <cmath>

namespace zanvo {

qint64 toPaisa(double rupees) {
  if (std::isnan(rupees)) return 0;
  const double p = std::round(rupees * 100.0);  // halves away from zero
  if (p >= double(kMaxPaisa)) return kMaxPaisa;
  if (p <= -double(kMaxPaisa)) return -kMaxPaisa;
  return qint64(p);
}

}  // namespace zanvo
