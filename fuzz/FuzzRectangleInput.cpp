#include "FuzzRectangleInput.h"

#include "QBXConnectionClosedException.h"
#include "QBXConnectionException.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace teleskiff::fuzzing {

FuzzRectangleInput::FuzzRectangleInput(const std::uint8_t* bytes, std::size_t size) : stream_(bytes, bytes + size) {}

bool FuzzRectangleInput::take(std::size_t count, std::uint8_t* destination) {
    if (count > remaining()) return false;
    if (count != 0) std::memcpy(destination, stream_.data() + position_, count);
    position_ += count;
    readable_ = 0;
    window_.reset();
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
    stream_.insert(stream_.begin() + static_cast<std::ptrdiff_t>(position_), std::begin(header), std::end(header));
    readable_ = 0;
    window_.reset();
}

void FuzzRectangleInput::ensure(std::size_t count, const char* label) {
    if (count > cap) throw QBXConnectionException(std::string("VNCProtocol read: message too long: ") + label);
    if (count > remaining()) throw QBXConnectionClosedException(std::string("VNCServer read too few: ") + label);
    window_.reset(new std::uint8_t[count]);
    if (count != 0) std::memcpy(window_.get(), stream_.data() + position_, count);
    windowOffset_ = 0;
    readable_ = count;
}

const std::uint8_t* FuzzRectangleInput::data() {
    if (!window_) throw std::logic_error("decoder read data() without ensure");
    return window_.get() + windowOffset_;
}

void FuzzRectangleInput::consume(std::size_t count) {
    if (count > readable_)
        throw std::logic_error("decoder consumed " + std::to_string(count) + " bytes but ensured only " +
                               std::to_string(readable_));
    position_ += count;
    windowOffset_ += count;
    readable_ -= count;
}

}  // namespace teleskiff::fuzzing
