#pragma once

#include "RectangleInput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace teleskiff::testing {

// A decoder's input held in memory. In strict delivery every ensure copies exactly the bytes it
// asked for into a buffer of that size, so a decoder that reads beyond what it ensured reads
// outside an allocation (AddressSanitizer reports it) and one that consumes beyond it fails at
// once; bytes come to the decoder in as many pieces as it asks for, like a rectangle that
// straddles network chunks. Whole delivery hands out the rest of the data every time.
class StrictRectangleInput final : public RectangleInput {
public:
    enum class Delivery { strict, whole };

    explicit StrictRectangleInput(std::vector<std::uint8_t> bytes, Delivery delivery = Delivery::strict,
                                  std::size_t cap = 64u << 20);

    void ensure(std::size_t count, const char* label) override;
    const std::uint8_t* data() override;
    void consume(std::size_t count) override;

    std::size_t consumed() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    // Every label ensure was called with, in order.
    const std::vector<std::string>& labels() const { return labels_; }

private:
    std::vector<std::uint8_t> bytes_;
    Delivery delivery_;
    std::size_t cap_;
    std::size_t position_ = 0;
    std::size_t readable_ = 0;  // bytes past position_ that the last ensures made readable
    std::vector<std::uint8_t> window_;
    std::size_t windowOffset_ = 0;
    std::vector<std::string> labels_;
};

}  // namespace teleskiff::testing
