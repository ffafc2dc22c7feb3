/*
 * Computes each retry wait from the failure count and a random draw, then advances the count.
 */
#include "platform/sync/RetryBackoff.h"

#include <QRandomGenerator>
#include <algorithm>

namespace zanvo {

int RetryBackoff::nextDelayMs() {
  // Capped at 30 so the 64-bit shift below cannot overflow.
  const int step = std::min(failures_, 30);
  ++failures_;
  const qint64 whole = std::min<qint64>(qint64(std::max(firstMs_, 0)) << step, std::max(maxMs_, firstMs_));
  const double r = random_ ? std::clamp(random_(), 0.0, 1.0) : QRandomGenerator::global()->generateDouble();
  // A whole of 1000 gives 500 to 1000.
  return int(whole / 2 + qint64(double(whole - whole / 2) * r));
}

}  // namespace zanvo
