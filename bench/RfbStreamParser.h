#pragma once

#include "PixelFormat.h"
#include "RfbStreamSummary.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

namespace teleskiff {

// Walks the server-to-client messages of an RFB stream in a known pixel format without decoding
// any pixels: FramebufferUpdates with Raw, CopyRect, RRE, Hextile, Zlib, ZRLE and Tight
// rectangles, the cursor and desktop-size pseudo-rectangles, colour maps, bells and cut text.
// A message cut off by the end of the stream ends the walk; anything else it cannot follow
// raises std::runtime_error.
class RfbStreamParser {
public:
    RfbStreamParser(std::uint16_t width, std::uint16_t height, const pixelformat& format);

    RfbStreamSummary parse(std::span<const std::uint8_t> stream);

private:
    struct CutShort {};
    // The summary's state before a message, to leave out a message the stream cuts short.
    struct Mark {
        std::uint64_t updates;
        std::uint64_t rectangles;
        std::uint64_t pixels;
        std::map<std::int32_t, std::uint64_t> rectanglesByEncoding;
        std::size_t zlibPayloads;
        std::size_t tightPayloads;
        std::size_t jpegPayloads;
    };

    Mark mark() const;
    void rewindTo(const Mark& before);

    const std::uint8_t* need(std::size_t count);
    std::uint32_t number(int size);
    void skip(std::size_t count) { need(count); }

    void parseMessage();
    void parseUpdate();
    // False after the last-rectangle marker.
    bool parseRectangle();
    void parseRRE();
    void parseHextile(std::uint16_t width, std::uint16_t height);
    void parseTight(std::uint16_t width, std::uint16_t height);
    void parseTightBasic(std::uint8_t control, std::uint16_t width, std::uint16_t height);
    std::size_t compactLength();
    RfbStreamSummary::Payload lengthPrefixedPayload();

    std::uint16_t width_;
    std::uint16_t height_;
    std::size_t bytesPerPixel_;
    std::size_t tightPixelSize_;
    std::span<const std::uint8_t> stream_;
    std::size_t position_ = 0;
    RfbStreamSummary summary_;
};

}  // namespace teleskiff
