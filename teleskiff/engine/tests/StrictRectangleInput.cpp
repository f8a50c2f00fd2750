#include "StrictRectangleInput.h"

#include "QBXConnectionClosedException.h"
#include "QBXConnectionException.h"

#include <stdexcept>

namespace teleskiff::testing {

StrictRectangleInput::StrictRectangleInput(std::vector<std::uint8_t> bytes, Delivery delivery, std::size_t cap)
    : bytes_(std::move(bytes)), delivery_(delivery), cap_(cap) {}

void StrictRectangleInput::ensure(std::size_t count, const char* label) {
    labels_.emplace_back(label);
    if (count > cap_) throw QBXConnectionException(std::string("VNCProtocol read: message too long: ") + label);
    if (count > remaining()) throw QBXConnectionClosedException(std::string("VNCServer read too few: ") + label);
    readable_ = count;
    if (delivery_ == Delivery::strict) {
        window_.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                       bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
        window_.shrink_to_fit();
        windowOffset_ = 0;
    }
}

const std::uint8_t* StrictRectangleInput::data() {
    if (delivery_ == Delivery::whole) return bytes_.data() + position_;
    return window_.data() + windowOffset_;
}

void StrictRectangleInput::consume(std::size_t count) {
    if (delivery_ == Delivery::strict && count > readable_)
        throw std::logic_error("decoder consumed " + std::to_string(count) + " bytes but ensured only " +
                               std::to_string(readable_));
    if (count > remaining()) throw std::logic_error("decoder consumed past the end of its data");
    position_ += count;
    windowOffset_ += count;
    readable_ = readable_ > count ? readable_ - count : 0;
}

}  // namespace teleskiff::testing
