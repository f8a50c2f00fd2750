#pragma once

#include "PixelFormat.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace teleskiff::rfbbytes {

// Byte strings of the RFB handshake as a server sends them and as the client must write them,
// for scripted servers and byte-exact expectations.
using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view characters);
Bytes u8(std::initializer_list<std::uint8_t> values);
Bytes u16(std::uint16_t value);
Bytes u32(std::uint32_t value);
Bytes joined(std::initializer_list<Bytes> parts);
Bytes repeated(std::uint8_t value, std::size_t count);

// A pixel format as it travels.
pixelformat format(std::uint8_t bitsPerPixel, std::uint8_t depth, std::uint8_t bigEndian, std::uint8_t trueColour,
                   std::uint16_t redMax, std::uint16_t greenMax, std::uint16_t blueMax, std::uint8_t redShift,
                   std::uint8_t greenShift, std::uint8_t blueShift);
pixelformat standard32();  // 32 bpp, depth 24, 255 each, shifts 16, 8, 0, little-endian
Bytes formatBytes(const pixelformat& pixels);

// Server side.
Bytes securityTypes38(std::initializer_list<std::uint8_t> types);  // count, then the types
Bytes securityResult(std::uint32_t result);
Bytes failureReason(std::string_view reason);  // u32 length, then the text
Bytes serverInit(std::uint16_t width, std::uint16_t height, const pixelformat& pixels, std::string_view name);

// Client side.
Bytes setEncodings(std::initializer_list<std::int32_t> numbers);
Bytes setEncodingsWithoutSettings();  // CopyRect, Resolution Change, Pixelformat Change, Last Rectangle, Raw
Bytes setPixelFormat(const pixelformat& pixels);
Bytes updateRequest(bool incremental, std::uint16_t width, std::uint16_t height);

}  // namespace teleskiff::rfbbytes
