// The allocator as the program sets it up: a block the size of a large list's cells comes from
// the heap rather than a mapping of its own, and its pages stay there once freed, ready for the
// next list instead of being given back and faulted in again.
#include "platform/host/Allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

using namespace zanvo;

TEST(Allocator, AFreedLargeBlockStaysInTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer brings its own allocator";
#else
  ASSERT_TRUE(tuneAllocator());
  const std::size_t size = std::size_t(24) << 20;  // about the cells of 50,000 products
  const struct mallinfo2 before = mallinfo2();
  void* block = std::malloc(size);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, size);
  static void* volatile seen;  // the block is used, so the pair is not optimised away
  seen = block;
  const struct mallinfo2 held = mallinfo2();
  std::free(seen);
  const struct mallinfo2 after = mallinfo2();
  EXPECT_EQ(held.hblks, before.hblks) << "mapped on its own";
  EXPECT_EQ(after.arena, held.arena) << "the heap was trimmed";
  EXPECT_GE(after.fordblks, size) << "the freed pages left the heap";
#endif
}
