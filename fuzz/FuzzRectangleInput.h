#pragma once

#include "FramebufferRectangle.h"
#include "RectangleInput.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace teleskiff::fuzzing {

// A decoder's input made of a fuzz input. Every ensure copies exactly the bytes asked for into
// an allocation of that size and frees the previous one, so reading beyond what was ensured,
// or through a pointer from before the last ensure, is an AddressSanitizer report. The harness
// takes its own bytes (the geometry of the next rectangle) from the same stream and puts the
// rectangle's header in front of the rest, as the server would have sent it.
class FuzzRectangleInput final : public RectangleInput {
public:
    // The read loop's cap on one ensure.
    static constexpr std::size_t cap = 64u << 20;

    FuzzRectangleInput(const std::uint8_t* bytes, std::size_t size);

    // The next `count` bytes for the harness; false (nothing taken) when fewer remain.
    bool take(std::size_t count, std::uint8_t* destination);
    // The rectangle's 12-byte header becomes the next bytes to read.
    void announce(const FramebufferRectangle& rect);

    // Raises the engine's exceptions as the read loop does: QBXConnectionClosedException when the
    // stream ends first, QBXConnectionException beyond the cap.
    void ensure(std::size_t count, const char* label) override;
    const std::uint8_t* data() override;
    // Consuming more than was made readable is a decoder fault: std::logic_error.
    void consume(std::size_t count) override;

private:
    std::size_t remaining() const { return stream_.size() - position_; }

    std::vector<std::uint8_t> stream_;
    std::size_t position_ = 0;
    std::size_t readable_ = 0;  // bytes from position_ on that the last ensure copied
    std::unique_ptr<std::uint8_t[]> window_;
    std::size_t windowOffset_ = 0;
};

}  // namespace teleskiff::fuzzing
