#pragma once

#include "RectangleInput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace teleskiff::testing {

// A decoder's input held in memory. In strict delivery every ensure copies exactly the bytes it
// asked for into a buffer of that size, so a decoder that reads beyond what it ensured reads
// outside an allocation (AddressSanitizer reports it), one that keeps a pointer from before an
// ensure reads freed memory, and one that consumes beyond it fails at once; bytes come to the
// decoder in as many pieces as it asks for, like a rectangle that straddles network chunks.
// Whole delivery hands out the rest of the data every time. Every ensure reaches the input, so
// its label is counted even when the bytes are readable already.
class StrictRectangleInput final : public RectangleInput {
public:
    enum class Delivery { strict, whole };

    explicit StrictRectangleInput(std::vector<std::uint8_t> bytes, Delivery delivery = Delivery::strict,
                                  std::size_t cap = 64u << 20);

    std::size_t consumed() const { return windowStart_ + static_cast<std::size_t>(data() - windowBase_); }
    std::size_t remaining() const { return bytes_.size() - consumed(); }
    // Every label ensure was called with, in order.
    const std::vector<std::string>& labels() const { return labels_; }

private:
    void refill(std::size_t count, const char* label) override;

    std::vector<std::uint8_t> bytes_;
    Delivery delivery_;
    std::size_t cap_;
    std::size_t windowStart_ = 0;  // where in bytes_ the window's first byte came from
    const std::uint8_t* windowBase_ = nullptr;
    std::vector<std::uint8_t> window_;
    std::vector<std::string> labels_;
};

}  // namespace teleskiff::testing
