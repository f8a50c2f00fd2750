#pragma once

#include "BitmapContext.h"
#include "InflateStream.h"
#include "JpegRectangleDrawer.h"
#include "PixelFormat.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace teleskiff {

// Buffers that may be as large as the framebuffer come from calloc: the system hands out zero
// pages lazily, so a large framebuffer costs no memory until it is used.
using ByteBuffer = std::unique_ptr<std::uint8_t[], void (*)(void*)>;
inline void releaseByteBuffer(void* bytes) {
    std::free(bytes);
}

// The protocol state that the handshake sets up and the read loop works on. Everything is
// zero at construction unless said otherwise.
struct protocol {
    std::uint16_t majorversion = 0;  // as the server announced them
    std::uint16_t minorversion = 0;
    std::uint8_t effectiveversion = 33;  // the version spoken: 33 for 3.3, 38 for 3.8
    std::int8_t endiandiffers = 0;
    std::array<std::uint8_t, 4> permuteMap{};
    // The read loop's receive buffer (one chunk and some room at first, grown when a message
    // needs more) and inflate output (the framebuffer's memorysize + 8192 bytes), zero-filled;
    // replaced at every resize, null before the first.
    ByteBuffer receivebuffer{nullptr, &releaseByteBuffer};
    std::uint32_t receivebuffersize = 0;
    ByteBuffer zlibbuffer{nullptr, &releaseByteBuffer};
    std::uint32_t zlibbuffersize = 0;
    BitmapContext cfBitmapContext;
    JpegRectangleDrawer jpegdrawer;  // decodes Tight's JPEG rectangles; made once per connection
    InflateStream zstream;  // shared by the Zlib, ZRLE and Apple decoders
    std::array<InflateStream, 4> tightstream;
    std::array<std::uint32_t, 256> uncompressedpalette{};
    struct pixelformat pixelformat {};          // the format the client asked for
    std::uint8_t tightcompressedpixelsize = 0;  // 2 or 4
    std::uint8_t zrlecompressedpixelsize = 0;   // 2, 3 or 4
    std::array<std::uint8_t, 4> zrlepermuteMap{1, 2, 3, 0};
};

}  // namespace teleskiff
