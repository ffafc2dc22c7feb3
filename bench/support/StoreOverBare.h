#pragma once
// The store's way and the bare way of the same work run in turn within one loop, so a busy
// machine slows both alike: read the "ratio" counter (the store's time over the bare time)
// rather than the two times, which move with the machine's load.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ratio>
#include <string>
#include <type_traits>

namespace zanvo::bench {

// Counters: store_<unit>, bare_<unit> (mean time of each side, in milliseconds "ms" or
// microseconds "us" as Unit says) and ratio.
template <class Unit = std::milli, class Store, class Bare>
void storeOverBare(benchmark::State& state, Store&& store, Bare&& bare) {
  static_assert(std::is_same_v<Unit, std::milli> || std::is_same_v<Unit, std::micro>);
  using clock = std::chrono::steady_clock;
  clock::duration inStore{}, inBare{};
  for (auto _ : state) {
    const auto t0 = clock::now();
    store();
    const auto t1 = clock::now();
    bare();
    const auto t2 = clock::now();
    inStore += t1 - t0;
    inBare += t2 - t1;
  }
  const std::string unit = std::is_same_v<Unit, std::milli> ? "_ms" : "_us";
  const double n = double(state.iterations());
  state.counters["store" + unit] = std::chrono::duration<double, Unit>(inStore).count() / n;
  state.counters["bare" + unit] = std::chrono::duration<double, Unit>(inBare).count() / n;
  state.counters["ratio"] = inBare.count() > 0 ? double(inStore.count()) / double(inBare.count()) : 0;
}

}  // namespace zanvo::bench
