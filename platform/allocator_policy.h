#pragma once
// How the C allocator treats the memory that one job frees and the next needs.

namespace platform {

// Keeps freed memory in the process instead of handing each large block back
// to the kernel when it is freed: a run loads scene after scene of similar
// size, and memory the kernel takes back comes back as fresh zeroed pages,
// one page fault each, on the next load. All threads share one heap, so that
// the run's peak is one heap's. Call once, before any thread is started.
void keepFreedMemoryForReuse();

}  // namespace platform
