/*
 * Checks that after a huge-page reservation, blocks that malloc hands out later lie in a mapping
 * the kernel marks for huge pages, and that the reservation is refused when a sanitizer's
 * allocator stands in for glibc's main heap. The mapping is found in /proc/self/smaps, where each
 * address-range line is followed by that mapping's fields.
 */
#include "HugePageHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t kSpan = std::size_t{64} << 20;

// The flags ("VmFlags:") of the mapping that holds `address`, from /proc/self/smaps.
std::string flagsOfMappingHolding(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t low = 0, high = 0;
        char dash = 0;
        std::istringstream range(line);
        // A line that parses as two hex numbers joined by a dash starts a new mapping, and the
        // lines after it belong to that mapping until the next such line.
        if (range >> std::hex >> low >> dash >> high && dash == '-') {
            inside = wanted >= low && wanted < high;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return {};
}

bool usesGlibcMainHeap() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    return true;
}

TEST(HugePageHeap, laterHeapBlocksLieInASpanMarkedForHugePages) {
    if (!usesGlibcMainHeap()) {
        EXPECT_FALSE(platform::heap::reserveHugePageHeap(kSpan));
        return;
    }
    ASSERT_TRUE(platform::heap::reserveHugePageHeap(kSpan));
    // Many small blocks, as a program's records are: past the first few they sit in the span.
    constexpr int kBlocks = 20000;
    void* last = nullptr;
    for (int i = 0; i < kBlocks; ++i) {
        last = std::malloc(256);
        std::memset(last, 1, 256);
    }
    // "hg" is the smaps flag for a mapping advised with MADV_HUGEPAGE.
    EXPECT_NE(flagsOfMappingHolding(last).find(" hg"), std::string::npos) << flagsOfMappingHolding(last);
}

}  // namespace
