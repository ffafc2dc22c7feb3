#pragma once
// How long to wait before trying again after failures in a row: doubling from a first delay
// up to a cap, each delay drawn between its half and its whole so that many tills refused at
// the same moment do not come back at the same moment. A success starts it over.
#include <functional>

namespace zanvo {

class RetryBackoff {
public:
  RetryBackoff(int firstMs, int maxMs) : firstMs_(firstMs), maxMs_(maxMs) {}

  // The delay to wait after one more failure.
  int nextDelayMs();
  void reset() { failures_ = 0; }
  int failures() const { return failures_; }

  void setLimits(int firstMs, int maxMs) {
    firstMs_ = firstMs;
    maxMs_ = maxMs;
  }
  int firstMs() const { return firstMs_; }
  int maxMs() const { return maxMs_; }
  // A number in [0, 1); tests pin it.
  void setRandom(std::function<double()> random) { random_ = std::move(random); }

private:
  int firstMs_;
  int maxMs_;
  int failures_ = 0;
  std::function<double()> random_;
};

}  // namespace zanvo
