#pragma once
// Memory whose pages are made present ahead of its first use. A first touch
// of a fresh page costs a fault each 4 KiB: for a 16 MB frame several times
// what copying the frame into it costs, under a hypervisor more so.

#include <cstddef>
#include <thread>

namespace platform {

// `bytes` of zeroed, page-aligned memory, or nullptr when there is none to be
// had; given back with releasePages.
unsigned char* allocatePages(std::size_t bytes);
void releasePages(unsigned char* bits, std::size_t bytes);

// Makes the pages of [bits, bits + bytes) present on a thread of its own and
// returns it to be joined; not joinable when no thread could be started. The
// contents are left alone, so the memory may be written meanwhile.
std::thread makePagesPresent(unsigned char* bits, std::size_t bytes);

}  // namespace platform
