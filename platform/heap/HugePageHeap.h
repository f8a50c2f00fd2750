#pragma once

#include <cstddef>

namespace platform::heap {

// Makes the next `bytes` of the main heap one span that the kernel backs with 2 MB pages
// (transparent huge pages, where the system allows them on request). A program that builds a
// large data set at its start otherwise takes one page fault per 4 KB it touches, and on a
// virtual machine each fault costs tens of microseconds. The span is reserved, not touched:
// memory is used only as the program fills it. Returns false, changing nothing the program
// relies on, when the heap is not glibc's growing main heap (a sanitizer's allocator, say) or
// the kernel refuses the request.
bool reserveHugePageHeap(std::size_t bytes);

}  // namespace platform::heap
