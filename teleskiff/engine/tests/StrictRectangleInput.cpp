/*
 * Serves a decoder's ensure calls from memory. Each refill shows a new window over bytes_ starting
 * where the decoder has consumed up to. consumed() is windowStart_ plus how far data() has moved
 * past windowBase_, so these change together.
 */
#include "StrictRectangleInput.h"

#include "QBXConnectionClosedException.h"
#include "QBXConnectionException.h"

namespace teleskiff::testing {

StrictRectangleInput::StrictRectangleInput(std::vector<std::uint8_t> bytes, Delivery delivery, std::size_t cap)
    : RectangleInput(true), bytes_(std::move(bytes)), delivery_(delivery), cap_(cap), windowBase_(bytes_.data()) {
    showWindow(windowBase_, windowBase_);
}

void StrictRectangleInput::refill(std::size_t count, const char* label) {
    labels_.emplace_back(label);
    // The label is recorded before the checks, so an ensure that throws still appears.
    if (count > cap_) throw QBXConnectionException(std::string("VNCProtocol read: message too long: ") + label);
    if (count > remaining()) throw QBXConnectionClosedException(std::string("VNCServer read too few: ") + label);
    windowStart_ = consumed();
    const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(windowStart_);
    if (delivery_ == Delivery::whole) {
        windowBase_ = bytes_.data() + windowStart_;
        showWindow(windowBase_, bytes_.data() + bytes_.size());
        return;
    }
    window_.assign(first, first + static_cast<std::ptrdiff_t>(count));
    // Asks for the capacity to equal count, so reading past the ensured bytes leaves the
    // allocation.
    window_.shrink_to_fit();
    windowBase_ = window_.data();
    showWindow(windowBase_, windowBase_ + count);
}

}  // namespace teleskiff::testing
