#include "platform/page_prefault.h"

#include <sys/mman.h>

#include <system_error>

namespace platform {

unsigned char* allocatePages(std::size_t bytes) {
  void* bits = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return bits == MAP_FAILED ? nullptr : static_cast<unsigned char*>(bits);
}

void releasePages(unsigned char* bits, std::size_t bytes) {
  if (bits) munmap(bits, bytes);
}

std::thread makePagesPresent(unsigned char* bits, std::size_t bytes) {
  try {
    // The kernel faults the pages in without the round trip of one fault a
    // page; before Linux 5.14 it refuses, and the pages come on first touch.
    return std::thread([bits, bytes] { madvise(bits, bytes, MADV_POPULATE_WRITE); });
  } catch (const std::system_error&) {
    return {};
  }
}

}  // namespace platform
