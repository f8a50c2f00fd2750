#pragma once

#include "RfbStreamSummary.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace teleskiff {

// TurboJPEG over the JPEG payloads of a recording's Tight rectangles, each decoded to 32-bit
// BGRX into a buffer of its rectangle's size, with the flags the engine uses; as the engine, it
// passes over an image whose size is not its rectangle's.
class JpegPayloadDecoder {
public:
    JpegPayloadDecoder(std::span<const std::uint8_t> stream, const RfbStreamSummary& summary);
    ~JpegPayloadDecoder();
    JpegPayloadDecoder(const JpegPayloadDecoder&) = delete;
    JpegPayloadDecoder& operator=(const JpegPayloadDecoder&) = delete;

    // The pixels decoded; throws std::runtime_error when TurboJPEG refuses a payload.
    std::size_t decodeAll();
    std::size_t inputBytes() const;

private:
    std::span<const std::uint8_t> stream_;
    const RfbStreamSummary& summary_;
    void* decompressor_;
    std::vector<std::uint8_t> output_;
};

}  // namespace teleskiff
