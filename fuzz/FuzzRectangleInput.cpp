/*
 * Serves a fuzz input to decoders through RectangleInput's window while the harness reads and
 * inserts its own bytes in between. refill copies exactly the requested bytes into a new
 * allocation. The current position in stream_ is windowStart_ plus how far data() has advanced
 * past windowBase_. take and announce both end with restartAt, which empties the window so the
 * decoder's next read refills from the new position.
 */
#include "FuzzRectangleInput.h"

#include "QBXConnectionClosedException.h"
#include "QBXConnectionException.h"

#include <cstring>
#include <string>

namespace teleskiff::fuzzing {

// The bytes are copied into stream_ because announce later inserts headers into it.
FuzzRectangleInput::FuzzRectangleInput(const std::uint8_t* bytes, std::size_t size)
    : RectangleInput(true), stream_(bytes, bytes + size) {}

bool FuzzRectangleInput::take(std::size_t count, std::uint8_t* destination) {
    const std::size_t from = position();
    // Returning false leaves the position and the window untouched.
    if (count > stream_.size() - from) return false;
    if (count != 0) std::memcpy(destination, stream_.data() + from, count);
    restartAt(from + count);
    return true;
}

void FuzzRectangleInput::announce(const FramebufferRectangle& rect) {
    const auto encoding = static_cast<std::uint32_t>(rect.encoding);
    const std::uint8_t header[12] = {
        static_cast<std::uint8_t>(rect.x >> 8), static_cast<std::uint8_t>(rect.x),
        static_cast<std::uint8_t>(rect.y >> 8), static_cast<std::uint8_t>(rect.y),
        static_cast<std::uint8_t>(rect.w >> 8), static_cast<std::uint8_t>(rect.w),
        static_cast<std::uint8_t>(rect.h >> 8), static_cast<std::uint8_t>(rect.h),
        static_cast<std::uint8_t>(encoding >> 24), static_cast<std::uint8_t>(encoding >> 16),
        static_cast<std::uint8_t>(encoding >> 8), static_cast<std::uint8_t>(encoding)};
    const std::size_t at = position();
    // Inserting at the read position shifts the unread bytes back by 12. Every field is
    // big-endian: for example, x 300 becomes 0x01, 0x2C.
    stream_.insert(stream_.begin() + static_cast<std::ptrdiff_t>(at), std::begin(header), std::end(header));
    restartAt(at);
}

void FuzzRectangleInput::restartAt(std::size_t position) {
    // Freeing the window makes any pointer still held into it dangle.
    window_.reset();
    windowStart_ = position;
    windowBase_ = nullptr;
    showWindow(nullptr, nullptr);
}

void FuzzRectangleInput::refill(std::size_t count, const char* label) {
    // The cap is checked before the stream's length, so a request over the cap raises
    // QBXConnectionException even when the stream is also too short.
    if (count > cap) throw QBXConnectionException(std::string("VNCProtocol read: message too long: ") + label);
    if (count > remaining()) throw QBXConnectionClosedException(std::string("VNCServer read too few: ") + label);
    const std::size_t from = position();
    // The allocation is exactly count bytes, and reset frees the previous window.
    window_.reset(new std::uint8_t[count]);
    if (count != 0) std::memcpy(window_.get(), stream_.data() + from, count);
    windowStart_ = from;
    windowBase_ = window_.get();
    showWindow(windowBase_, windowBase_ + count);
}

}  // namespace teleskiff::fuzzing
