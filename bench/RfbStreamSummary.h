#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace teleskiff {

// What a recorded server stream holds, found by walking its messages: how much of it is whole
// messages, how many updates, rectangles and pixels, and where the compressed payloads lie that
// a decoder hands to zlib or TurboJPEG, in stream order.
struct RfbStreamSummary {
    struct Payload {
        std::size_t offset;
        std::size_t length;
    };
    // One Tight rectangle's zlib data (length 0 when it only resets streams).
    struct TightPayload {
        std::uint8_t resets;  // bit i: stream i starts afresh before this payload
        int stream;
        Payload bytes;
    };
    struct JpegPayload {
        Payload bytes;
        std::uint16_t width;
        std::uint16_t height;
    };

    std::size_t completeLength = 0;  // the stream up to the end of its last complete message
    std::uint64_t updates = 0;
    std::uint64_t rectangles = 0;
    std::uint64_t pixels = 0;  // the area of every drawing rectangle
    std::map<std::int32_t, std::uint64_t> rectanglesByEncoding;
    std::vector<Payload> zlibPayloads;  // Zlib and ZRLE rectangles, all on one inflate stream
    std::vector<TightPayload> tightPayloads;
    std::vector<JpegPayload> jpegPayloads;
};

}  // namespace teleskiff
