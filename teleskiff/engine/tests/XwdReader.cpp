/*
 * Decodes XWD screen dumps into ChannelImage. read loads the whole file into memory, and parse
 * checks the big-endian header. parse accepts ZPixmap images that are true-colour, or
 * direct-colour with an identity colour map. It then splits each pixel into channels with a
 * ChannelLayout derived from the header's three colour masks. Pixel data start after the header
 * and the colour map, rows are stride bytes apart, and pixel bytes follow the file's byte-order
 * field.
 */
#include "XwdReader.h"

#include "ChannelLayout.h"

#include <bit>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace teleskiff {

namespace {

// The header: 25 big-endian 32-bit fields, then the window name up to header_size.
enum HeaderField : std::size_t {
    // Each value indexes a 32-bit header word, so its byte offset is value * 4; e.g. pixmapWidth
    // occupies bytes 16 to 19.
    headerSize = 0,
    pixmapFormat = 2,
    pixmapWidth = 4,
    pixmapHeight = 5,
    byteOrder = 7,
    bitsPerPixel = 11,
    bytesPerLine = 12,
    visualClass = 13,
    redMask = 14,
    greenMask = 15,
    blueMask = 16,
    colourCount = 19,
    // Its count times 4 gives the least length parse accepts, 100 bytes.
    headerFieldCount = 25,
};
constexpr std::uint32_t zPixmap = 2;
constexpr std::uint32_t trueColour = 4;
constexpr std::uint32_t directColour = 5;
constexpr std::uint32_t mostSignificantFirst = 1;
constexpr std::size_t colourEntrySize = 12;

// Reads the field's four bytes big-endian; callers must first ensure bytes holds at least
// headerFieldCount * 4 bytes. E.g. 00 00 01 40 gives 320.
std::uint32_t headerValue(std::string_view bytes, HeaderField field) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index)
        value = value << 8 | static_cast<std::uint8_t>(bytes[field * 4 + index]);
    return value;
}

// Builds a 2- to 4-byte pixel in the file's byte order: bytes 12 34 give 0x1234 most significant
// first, 0x3412 otherwise.
std::uint32_t pixelValue(const char* bytes, std::size_t size, bool mostSignificantByteFirst) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < size; ++index) {
        const std::size_t at = mostSignificantByteFirst ? index : size - 1 - index;
        value = value << 8 | static_cast<std::uint8_t>(bytes[at]);
    }
    return value;
}

// Big-endian 16-bit value at offset inside one 12-byte entry.
std::uint16_t colourMapValue(std::string_view entry, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(entry[offset]) << 8 |
                                      static_cast<std::uint8_t>(entry[offset + 1]));
}

// A window whose children have other visuals is written as a direct-colour picture whose map
// gives every channel value back unchanged (0 to 255 as 16-bit 0 to 65535): its pixels then read
// as true colour. Any other map is refused.
bool colourMapIsIdentity(std::string_view bytes) {
    const std::size_t headerBytes = headerValue(bytes, headerSize);
    const std::size_t count = headerValue(bytes, colourCount);
    // An empty map, or one running past the data, is refused before any entry is read, so every
    // substr below lies within bytes.
    if (count == 0 || bytes.size() < headerBytes + count * colourEntrySize) return false;
    for (std::size_t index = 0; index < count; ++index) {
        const std::string_view entry = bytes.substr(headerBytes + index * colourEntrySize, colourEntrySize);
        // index * 0x101 spreads 0 to 255 over 0 to 65535: entry 1 must hold 0x0101 and entry 255
        // must hold 0xFFFF.
        const auto expected = static_cast<std::uint16_t>(index * 0x101);
        // An entry: u32 pixel, u16 red, green and blue, u8 flags, u8 pad.
        for (const std::size_t channel : {4u, 6u, 8u}) {
            if (colourMapValue(entry, channel) != expected) return false;
        }
    }
    return true;
}

// The shift is the mask's trailing zero bits and the maximum is the mask shifted down: 0xF800
// gives shift 11, maximum 31; 0x00FF00 gives shift 8, maximum 255. An empty mask throws.
ChannelLayout layoutOfMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    ChannelLayout layout;
    const std::uint32_t masks[3] = {red, green, blue};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        if (masks[channel] == 0) throw std::runtime_error("xwd: empty colour mask");
        layout.shifts[channel] = static_cast<std::uint8_t>(std::countr_zero(masks[channel]));
        layout.maxima[channel] = static_cast<std::uint16_t>(masks[channel] >> layout.shifts[channel]);
    }
    return layout;
}

}  // namespace

ChannelImage XwdReader::read(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("xwd: cannot open " + file.string());
    // The whole file is read at once; all checks happen in parse on the buffer.
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return parse(bytes);
}

ChannelImage XwdReader::parse(std::string_view bytes) {
    // Checked first because every later headerValue call reads within these 100 bytes.
    if (bytes.size() < headerFieldCount * 4) throw std::runtime_error("xwd: short header");
    const std::uint32_t visual = headerValue(bytes, visualClass);
    // The && skips the map check for visuals other than direct colour.
    const bool directAsTrue = visual == directColour && colourMapIsIdentity(bytes);
    if (headerValue(bytes, pixmapFormat) != zPixmap || (visual != trueColour && !directAsTrue))
        throw std::runtime_error("xwd: not a true-colour ZPixmap");
    // 16 to 39 bits per pixel pass: 16 gives 2 bytes, 24 gives 3, 32 gives 4.
    const std::size_t pixelSize = headerValue(bytes, bitsPerPixel) / 8;
    if (pixelSize < 2 || pixelSize > 4) throw std::runtime_error("xwd: unsupported pixel size");

    ChannelImage image;
    image.width = headerValue(bytes, pixmapWidth);
    image.height = headerValue(bytes, pixmapHeight);
    const std::size_t stride = headerValue(bytes, bytesPerLine);
    const std::size_t pixelStart =
        std::size_t{headerValue(bytes, headerSize)} + std::size_t{headerValue(bytes, colourCount)} * colourEntrySize;
    // Every row must fit: width 100 at 4 bytes needs stride at least 400, and height 70 needs
    // pixelStart + 70 * stride bytes.
    if (stride < image.width * pixelSize || pixelStart + stride * image.height > bytes.size())
        throw std::runtime_error("xwd: short pixel data");

    const ChannelLayout layout =
        layoutOfMasks(headerValue(bytes, redMask), headerValue(bytes, greenMask), headerValue(bytes, blueMask));
    // Any byte-order value other than 1 is read least significant byte first.
    const bool mostSignificantByteFirst = headerValue(bytes, byteOrder) == mostSignificantFirst;
    // Maxima come from the masks, e.g. 0xF800, 0x07E0, 0x001F give 31, 63, 31.
    image.maxima = layout.maxima;
    image.pixels.reserve(image.width * image.height);
    for (std::size_t y = 0; y < image.height; ++y) {
        // Rows are found by stride rather than width * pixelSize, which skips any padding at a
        // row's end.
        const char* row = bytes.data() + pixelStart + y * stride;
        for (std::size_t x = 0; x < image.width; ++x)
            image.pixels.push_back(layout.split(pixelValue(row + x * pixelSize, pixelSize, mostSignificantByteFirst)));
    }
    return image;
}

}  // namespace teleskiff
