#include "platform/page_prefault.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace platform {

unsigned char* allocatePages(std::size_t bytes) {
  void* bits = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return bits == MAP_FAILED ? nullptr : static_cast<unsigned char*>(bits);
}

void releasePages(unsigned char* bits, std::size_t bytes) {
  if (bits) munmap(bits, bytes);
}

namespace {

constexpr std::size_t kPage = 4096;

// The kernel faults in the whole pages of the block without the round trip of
// one fault a page; before Linux 5.14 it refuses, and the pages come on first
// touch. The contents are left alone.
void makePresent(void* block, std::size_t bytes) {
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kPage - 1) / kPage * kPage, end = (start + bytes) / kPage * kPage;
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

}  // namespace

std::thread makePagesPresent(unsigned char* bits, std::size_t bytes) {
  try {
    return std::thread([bits, bytes] { makePresent(bits, bytes); });
  } catch (const std::system_error&) {
    return {};
  }
}

HeapReservation::HeapReservation(std::vector<std::size_t> sizes) : sizes_(std::move(sizes)), blocks_(sizes_.size()) {
  try {
    thread_ = std::thread([this] {
      for (std::size_t i = 0; i < sizes_.size(); ++i) {
        blocks_[i] = std::malloc(sizes_[i]);
        if (blocks_[i]) makePresent(blocks_[i], sizes_[i]);
      }
    });
  } catch (const std::system_error&) {
  }
}

HeapReservation::~HeapReservation() { release(); }

void HeapReservation::release() {
  if (thread_.joinable()) thread_.join();
  // The last allocated goes first, so that the blocks merge back into one.
  for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) std::free(*block);
  blocks_.assign(blocks_.size(), nullptr);
}

}  // namespace platform
