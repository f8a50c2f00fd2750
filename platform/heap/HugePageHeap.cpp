#include "HugePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace platform::heap {

namespace {

constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;
// Below glibc's smallest threshold for giving a request its own mapping, so it comes from the heap.
constexpr std::size_t kHeapBlockBytes = 32 << 10;

std::uintptr_t programBreak() { return reinterpret_cast<std::uintptr_t>(::sbrk(0)); }

// Small blocks until the heap has to grow (which, with the top pad set, it does by the whole
// span at once); freed again, they go back to the top of the heap. Bounded, since an allocator
// that does not grow the break would never end the loop.
bool growHeapOnce(std::size_t bytes) {
    const std::uintptr_t before = programBreak();
    std::vector<void*> blocks;
    blocks.reserve(bytes / kHeapBlockBytes + 1);
    for (std::size_t taken = 0; taken < bytes && programBreak() == before; taken += kHeapBlockBytes)
        blocks.push_back(::malloc(kHeapBlockBytes));
    const bool grown = programBreak() != before;
    for (void* block : blocks) ::free(block);
    return grown;
}

}  // namespace

bool reserveHugePageHeap(std::size_t bytes) {
    // The heap grows by the span in one step and keeps it (no trimming of the free top).
    if (::mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0 || ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes)) == 0)
        return false;
    const std::uintptr_t start = (programBreak() + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (!growHeapOnce(bytes)) return false;
    const std::uintptr_t end = programBreak() & ~(kHugePageBytes - 1);
    if (end <= start) return false;
    return ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0;
}

}  // namespace platform::heap
