#pragma once
// The allocator as the program's main sets it up (platform/host/Allocator), called first thing
// in the main of every benchmark that stands for the program. ZANVO_BENCH_DEFAULT_MALLOC=1
// leaves glibc's own thresholds (or those of GLIBC_TUNABLES), to measure what they cost.
#include "platform/host/Allocator.h"

#include <cstdlib>
#include <cstring>

namespace zanvo::bench {

inline void useProgramAllocator() {
  const char* keep = std::getenv("ZANVO_BENCH_DEFAULT_MALLOC");
  if (keep && std::strcmp(keep, "1") == 0) return;
  tuneAllocator();
}

}  // namespace zanvo::bench
