#pragma once
// How the C library's allocator is set up for this program, made once at start-up before
// anything large is allocated.
namespace zanvo {

// The top of the heap kept when memory is freed, and the size from which a block is mapped
// from the system on its own rather than taken from the heap.
inline constexpr long kAllocatorTrimThresholdBytes = 128L << 20;
inline constexpr long kAllocatorMmapThresholdBytes = 32L << 20;

// Raises glibc's trim and mmap thresholds. A list read from the local store (50,000 products,
// tens of megabytes of cells and text) is freed when the next result replaces it; with the
// default thresholds glibc gives those pages back to the system and the next read faults every
// one in again, zero-filled, which cost more than reading the rows. Kept, they are reused.
// True when both took (false on a C library without mallopt).
bool tuneAllocator();

}  // namespace zanvo
