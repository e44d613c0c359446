#pragma once
// Memory whose pages are made present ahead of its first use. A first touch
// of a fresh page costs a fault each 4 KiB: for a 16 MB frame several times
// what copying the frame into it costs, under a hypervisor more so.

#include <cstddef>
#include <thread>
#include <vector>

namespace platform {

// `bytes` of zeroed, page-aligned memory, or nullptr when there is none to be
// had; given back with releasePages.
unsigned char* allocatePages(std::size_t bytes);
void releasePages(unsigned char* bits, std::size_t bytes);

// Makes the pages of [bits, bits + bytes) present on a thread of its own and
// returns it to be joined; not joinable when no thread could be started. The
// contents are left alone, so the memory may be written meanwhile.
std::thread makePagesPresent(unsigned char* bits, std::size_t bytes);

// Heap blocks of the given sizes, allocated and made present on a thread of
// their own while the caller goes on, and freed by release() (or the
// destructor). glibc hands the same pages to the next allocations of about
// those sizes (keepFreedMemoryForReuse keeps blocks under 32 MB on the heap and
// the heap untrimmed), so a library that then allocates and zeroes buffers of
// that size meets no page faults. Without a thread or the memory it does
// nothing.
class HeapReservation {
 public:
  explicit HeapReservation(std::vector<std::size_t> sizes);
  ~HeapReservation();
  HeapReservation(const HeapReservation&) = delete;
  HeapReservation& operator=(const HeapReservation&) = delete;

  void release();

 private:
  std::vector<std::size_t> sizes_;
  std::vector<void*> blocks_;
  std::thread thread_;
};

}  // namespace platform
