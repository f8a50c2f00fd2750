#pragma once

#include <cstdint>
#include <span>

namespace teleskiff {

// The kernel's cryptographic random source, getrandom(2): for key material. Safe to use from
// several connection threads at once; it blocks only until the kernel's pool is first ready.
class SecureRandom {
public:
    // Fills the whole buffer; false when the source fails (the buffer is then wiped).
    static bool fill(std::span<std::uint8_t> buffer);
};

}  // namespace teleskiff
