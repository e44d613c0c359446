#include "platform/allocator_policy.h"

#include <malloc.h>

namespace platform {

void keepFreedMemoryForReuse() {
  // Blocks up to 32 MB (the most glibc allows here) come from the heap rather
  // than from a mapping of their own that is unmapped again when freed...
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  // ...and the heap is not cut back after each scene. What stays is at most the
  // largest job's working set, which the run's peak includes anyway.
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  // One heap for every thread (the rasterizer's, the image writer): each heap
  // of its own would keep its own peak, and their sum grows over a long run
  // as each meets its busiest job at another time.
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace platform
