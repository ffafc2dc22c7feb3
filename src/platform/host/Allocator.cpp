#include "platform/host/Allocator.h"

#include <cstddef>  // brings in the C library's feature macros (__GLIBC__) before they are tested
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zanvo {

bool tuneAllocator() {
#if defined(__GLIBC__)
  // Setting either also stops glibc from moving the mmap threshold by itself.
  const bool trim = mallopt(M_TRIM_THRESHOLD, int(kAllocatorTrimThresholdBytes)) == 1;
  const bool mmap = mallopt(M_MMAP_THRESHOLD, int(kAllocatorMmapThresholdBytes)) == 1;
  return trim && mmap;
#else
  return false;
#endif
}

}  // namespace zanvo
