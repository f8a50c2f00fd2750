/*
 * Builds the exact byte strings of the RFB handshake and client messages for tests, all multi-byte
 * integers big-endian. Small encoders (text, u8, u16, u32, repeated) make pieces, joined
 * concatenates them, and the message builders compose pieces into whole server replies or client
 * requests.
 */
#include "RfbBytes.h"

#include <cstring>

namespace teleskiff::rfbbytes {

Bytes text(std::string_view characters) {
    return Bytes(characters.begin(), characters.end());
}

Bytes u8(std::initializer_list<std::uint8_t> values) {
    return Bytes(values);
}

Bytes u16(std::uint16_t value) {
    // High byte first, so u16(0x1234) gives {0x12, 0x34}.
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes u32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Concatenates the parts in list order; an empty list gives an empty vector.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes repeated(std::uint8_t value, std::size_t count) {
    return Bytes(count, value);
}

pixelformat format(std::uint8_t bitsPerPixel, std::uint8_t depth, std::uint8_t bigEndian, std::uint8_t trueColour,
                   std::uint16_t redMax, std::uint16_t greenMax, std::uint16_t blueMax, std::uint8_t redShift,
                   std::uint8_t greenShift, std::uint8_t blueShift) {
    // Value-initialised, so any field not assigned below starts at zero.
    pixelformat pixels{};
    pixels.bitsperpixel = bitsPerPixel;
    pixels.depth = depth;
    pixels.bigendianflag = bigEndian;
    pixels.truecolourflag = trueColour;
    pixels.setMaxima(redMax, greenMax, blueMax);
    pixels.redshift = redShift;
    pixels.greenshift = greenShift;
    pixels.blueshift = blueShift;
    return pixels;
}

pixelformat standard32() {
    return format(32, 24, 0, 1, 255, 255, 255, 16, 8, 0);
}

// Written field by field, so the expectation does not lean on the record's memory layout.
Bytes formatBytes(const pixelformat& pixels) {
    // Four single-byte fields, three u16 maxima and three shifts, then three zero padding bytes:
    // 16 bytes in all.
    return joined({u8({pixels.bitsperpixel, pixels.depth, pixels.bigendianflag, pixels.truecolourflag}),
                   u16(pixels.redMaximum()), u16(pixels.greenMaximum()), u16(pixels.blueMaximum()),
                   u8({pixels.redshift, pixels.greenshift, pixels.blueshift, 0, 0, 0})});
}

Bytes securityTypes38(std::initializer_list<std::uint8_t> types) {
    Bytes bytes;
    bytes.reserve(types.size() + 1);
    // The count occupies one byte, so more than 255 types would wrap it.
    bytes.push_back(static_cast<std::uint8_t>(types.size()));
    for (const std::uint8_t type : types) bytes.push_back(type);
    return bytes;
}

Bytes securityResult(std::uint32_t result) {
    return u32(result);
}

Bytes failureReason(std::string_view reason) {
    // For example, "no" gives 00 00 00 02 'n' 'o'.
    return joined({u32(static_cast<std::uint32_t>(reason.size())), text(reason)});
}

Bytes serverInit(std::uint16_t width, std::uint16_t height, const pixelformat& pixels, std::string_view name) {
    // Width, height, the 16-byte format, then the name as a u32 length followed by its text.
    return joined(
        {u16(width), u16(height), formatBytes(pixels), u32(static_cast<std::uint32_t>(name.size())), text(name)});
}

Bytes setEncodings(std::initializer_list<std::int32_t> numbers) {
    // Message type 2, one padding byte, then the u16 count of encodings.
    Bytes bytes = joined({u8({2, 0}), u16(static_cast<std::uint16_t>(numbers.size()))});
    for (const std::int32_t number : numbers) {
        // Negative numbers go out as two's complement, so -223 becomes FF FF FF 21.
        const Bytes wire = u32(static_cast<std::uint32_t>(number));
        bytes.insert(bytes.end(), wire.begin(), wire.end());
    }
    return bytes;
}

Bytes setEncodingsWithoutSettings() {
    return setEncodings({1, -223, -258, -224, 0});
}

Bytes setPixelFormat(const pixelformat& pixels) {
    // Message type 0 and three padding bytes precede the 16-byte format, 20 bytes in all.
    return joined({u8({0, 0, 0, 0}), formatBytes(pixels)});
}

Bytes updateRequest(bool incremental, std::uint16_t width, std::uint16_t height) {
    // Message type 3 and the incremental flag, then a region whose x and y are always 0.
    return joined({u8({3, static_cast<std::uint8_t>(incremental ? 1 : 0)}), u16(0), u16(0), u16(width), u16(height)});
}

}  // namespace teleskiff::rfbbytes
