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
// or through a pointer from before the last ensure, is an AddressSanitizer report; every ensure
// reaches the input, even for bytes its window holds already. The harness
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

private:
    // Raises the engine's exceptions as the read loop does: QBXConnectionClosedException when the
    // stream ends first, QBXConnectionException beyond the cap.
    void refill(std::size_t count, const char* label) override;

    std::size_t position() const { return windowStart_ + static_cast<std::size_t>(data() - windowBase_); }
    std::size_t remaining() const { return stream_.size() - position(); }
    // Nothing readable until the next ensure, which copies from `position` on.
    void restartAt(std::size_t position);

    std::vector<std::uint8_t> stream_;
    std::size_t windowStart_ = 0;  // where in stream_ the window's first byte came from
    const std::uint8_t* windowBase_ = nullptr;
    std::unique_ptr<std::uint8_t[]> window_;
};

}  // namespace teleskiff::fuzzing
