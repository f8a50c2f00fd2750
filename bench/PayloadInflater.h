#pragma once

#include "RfbStreamSummary.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace teleskiff {

// Plain zlib over the compressed payloads of a recording, the work a decoder cannot avoid:
// every Zlib and ZRLE payload on one inflate stream, or the Tight payloads on four streams
// reset where the rectangles ask, each payload inflated with Z_SYNC_FLUSH into one buffer the
// framebuffer's size, as the engine does.
class PayloadInflater {
public:
    PayloadInflater(std::span<const std::uint8_t> stream, const RfbStreamSummary& summary, std::size_t outputCapacity);

    // The bytes produced; throws std::runtime_error when zlib refuses a payload.
    std::size_t inflateZlibPayloads();
    std::size_t inflateTightPayloads();

    std::size_t zlibInputBytes() const;
    std::size_t tightInputBytes() const;

private:
    std::span<const std::uint8_t> stream_;
    const RfbStreamSummary& summary_;
    std::vector<std::uint8_t> output_;
};

}  // namespace teleskiff
