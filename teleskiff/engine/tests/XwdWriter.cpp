/*
 * Serialises a ChannelImage as an XWD file. The image's channel maxima choose between depth 24 in
 * 32-bit pixels and depth 16 in 5-6-5 pixels. The same shifts build both the header's colour masks
 * and every packed pixel. The whole file is built in memory, with header fields and pixels
 * big-endian, then written in one go.
 */
#include "XwdWriter.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace teleskiff {

namespace {

// Appends the low size bytes of value, most significant first: 0x1234 with size 2 gives 12 34.
void appendBigEndian(std::string& bytes, std::uint32_t value, std::uint32_t size) {
    for (std::uint32_t index = size; index > 0; --index) bytes.push_back(static_cast<char>(value >> (8 * (index - 1))));
}

}  // namespace

void XwdWriter::write(const std::filesystem::path& file, const ChannelImage& image, const std::string& name) {
    // Only maxima of exactly 255, 255, 255 or 31, 63, 31 pass; anything else throws before a file
    // is opened.
    const bool eightBit = image.maxima == ChannelImage::Pixel{255, 255, 255};
    if (!eightBit && image.maxima != ChannelImage::Pixel{31, 63, 31})
        throw std::runtime_error("xwd: channels fit neither depth 24 nor depth 16");
    const std::uint32_t depth = eightBit ? 24 : 16;
    const std::uint32_t pixelBits = eightBit ? 32 : 16;
    const std::array<std::uint8_t, 3> shifts = eightBit ? std::array<std::uint8_t, 3>{16, 8, 0}
                                                        : std::array<std::uint8_t, 3>{11, 5, 0};
    const auto width = static_cast<std::uint32_t>(image.width);
    const auto height = static_cast<std::uint32_t>(image.height);
    // 100 bytes for the 25 four-byte fields, plus the name and its terminating NUL, so pixels
    // follow the name directly.
    const auto headerSize = static_cast<std::uint32_t>(100 + name.size() + 1);
    // Masks are the maxima shifted into place, e.g. 31 << 11 = 0xF800 and 255 << 16 = 0xFF0000.
    // Bytes per line is width * pixel bytes with no padding, e.g. 400 for 100 pixels at 32 bits.
    const std::array<std::uint32_t, 25> header{
        headerSize, 7, 2 /* ZPixmap */, depth, width, height, 0 /* x offset */,
        1 /* MSB first */, 32 /* bitmap unit */, 1 /* bit order */, 32 /* bitmap pad */, pixelBits,
        width * pixelBits / 8, 4 /* TrueColor */, std::uint32_t{image.maxima[0]} << shifts[0],
        std::uint32_t{image.maxima[1]} << shifts[1], std::uint32_t{image.maxima[2]} << shifts[2],
        8 /* bits per RGB */, 0 /* colour map entries */, 0 /* colours */, width, height, 0, 0, 0 /* border */};
    std::string bytes;
    for (const std::uint32_t field : header) appendBigEndian(bytes, field, 4);
    bytes.append(name);
    bytes.push_back('\0');
    // Pixels follow in image order with no row padding, matching bytes per line. Channels are
    // shifted in unmasked, so each value must stay within its maximum.
    for (const ChannelImage::Pixel& pixel : image.pixels) {
        const std::uint32_t value = std::uint32_t{pixel[0]} << shifts[0] | std::uint32_t{pixel[1]} << shifts[1] |
                                    std::uint32_t{pixel[2]} << shifts[2];
        appendBigEndian(bytes, value, pixelBits / 8);
    }
    std::ofstream stream(file, std::ios::binary);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so both a failed open and a failed write throw.
    if (!stream) throw std::runtime_error("xwd: cannot write " + file.string());
}

}  // namespace teleskiff
