/*
 * Builds the std::logic_error that consume raises when a decoder moves past the bytes that ensure
 * made readable.
 */
#include "RectangleInput.h"

#include <stdexcept>
#include <string>

namespace teleskiff {

void RectangleInput::consumedPastWindow(std::size_t count) const {
    throw std::logic_error("decoder consumed " + std::to_string(count) + " bytes but ensured only " +
                           std::to_string(readable()));
}

}  // namespace teleskiff
