#include "HeapSetup.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace ZarthTool {

namespace {

// Below this the few page faults do not matter; above the cap the rest of the heap grows as usual.
const std::uint64_t kSmallestPrepared = std::uint64_t(32) << 20;
const std::uint64_t kLargestPrepared = std::uint64_t(1) << 30;

} // namespace

void prepareHeap(std::uint64_t expectedBytes)
{
    // The tool allocates a few hundred megabytes for a large model and exits. Memory handed back
    // to the system would be faulted in again page by page, which on a virtual machine costs
    // more than the import itself: so everything comes from the one heap, which never shrinks.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_TOP_PAD, 64 << 20);
    if (expectedBytes < kSmallestPrepared)
        return;
    // Grow the heap once to the expected size and let the kernel back it with huge pages where it
    // offers them; the block goes back to the top of the heap untouched.
    const std::size_t size = static_cast<std::size_t>(std::min(expectedBytes, kLargestPrepared));
    void* block = std::malloc(size);
    if (!block)
        return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    std::free(block);
}

} // namespace ZarthTool
