// Heap blocks made present ahead of the allocations that follow them.

#include "platform/page_prefault.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "platform/allocator_policy.h"

namespace {

long minorFaultsOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Two frame-sized buffers allocated and written after the reservation is given
// back land on its pages, which another thread has already faulted in. A
// fresh 16 MB takes about 4096 faults here.
TEST(HeapReservation, BuffersAllocatedAfterReleaseMeetPresentPages) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in quarantine";
#endif
  platform::keepFreedMemoryForReuse();
  constexpr std::size_t kBuffer = std::size_t(8) << 20;
  platform::HeapReservation reservation({kBuffer + (1 << 20), kBuffer + (1 << 20)});
  reservation.release();
  const long before = minorFaultsOfThisThread();
  void* colour = std::malloc(kBuffer);
  void* depth = std::malloc(kBuffer);
  ASSERT_TRUE(colour && depth);
  std::memset(colour, 1, kBuffer);
  std::memset(depth, 1, kBuffer);
  // The compiler may not drop the writes to memory that nothing reads.
  asm volatile("" : : "r"(colour), "r"(depth) : "memory");
  const long faults = minorFaultsOfThisThread() - before;
  std::free(depth);
  std::free(colour);
  EXPECT_LT(faults, 64);
}

}  // namespace
