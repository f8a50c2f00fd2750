/*
 * Turns the text pictures of decoder tests into pixel bytes and reads a framebuffer back into such
 * text. colour gives each picture character the bytes a pixel of it holds, colours chains them
 * along a row, and rectangleHeader builds the header a decoder reads first. pictureOf goes the
 * other way: it reads every pixel through the fixture and names it by the key whose bytes match,
 * so its rows compare directly with those picture expands from runs.
 */
#include "DecoderPictures.h"

namespace teleskiff::testing {

namespace {

// The keys pictureOf tries; its loop does not stop at a match, so the last key in this order whose
// bytes equal the pixel wins.
constexpr const char* pictureKeys = "#0abcdefghijklmnopqrstuvwxyz";

}  // namespace

Bytes colour(char key, std::uint8_t bytesPerPixel) {
    if (key == '#') return Bytes(bytesPerPixel, paintByte);
    if (key == '0') return Bytes(bytesPerPixel, 0);
    Bytes bytes;
    // Byte index i is the key plus 0x20 times i, so 'a' at four bytes per pixel gives 0x61, 0x81,
    // 0xA1, 0xC1.
    for (std::uint8_t index = 0; index < bytesPerPixel; ++index)
        bytes.push_back(static_cast<std::uint8_t>(key + 0x20 * index));
    return bytes;
}

Bytes colours(const std::string& keys, std::uint8_t bytesPerPixel) {
    Bytes bytes;
    for (const char key : keys) {
        const Bytes pixel = colour(key, bytesPerPixel);
        bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    }
    return bytes;
}

Bytes rectangleHeader(const FramebufferRectangle& rect) {
    using namespace rfbbytes;
    // Four 16-bit fields and then the encoding as 32 bits, in the order a rectangle header carries
    // them.
    return joined({u16(rect.x), u16(rect.y), u16(rect.w), u16(rect.h), u32(static_cast<std::uint32_t>(rect.encoding))});
}

std::vector<std::string> picture(std::initializer_list<std::pair<int, std::string>> rowRuns) {
    std::vector<std::string> rows;
    // Each run adds count copies of its row, so {2, "ab"}, {1, "00"} gives "ab", "ab", "00".
    for (const auto& [count, row] : rowRuns) rows.insert(rows.end(), static_cast<std::size_t>(count), row);
    return rows;
}

std::vector<std::string> pictureOf(DecoderFixture& fixture) {
    const std::uint8_t bytesPerPixel = fixture.screen().bytesperpixel;
    std::vector<std::string> rows;
    for (std::uint16_t y = 0; y < fixture.screen().height; ++y) {
        std::string row;
        for (std::uint16_t x = 0; x < fixture.screen().width; ++x) {
            const Bytes pixel = fixture.pixel(x, y);
            // Stays '?' when no key's bytes equal the pixel's.
            char found = '?';
            for (const char* key = pictureKeys; *key != '\0'; ++key)
                if (colour(*key, bytesPerPixel) == pixel) found = *key;
            row.push_back(found);
        }
        rows.push_back(row);
    }
    return rows;
}

void PrintTo(const PictureCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

void PrintTo(const ShortReadCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

std::string caseName(const std::string& name, std::uint8_t bytesPerPixel) {
    // caseName("Solid", 2) gives "Solid_2BytesPerPixel"; std::to_string prints the uint8_t as a
    // number, not as a character.
    return name + "_" + std::to_string(bytesPerPixel) + "BytesPerPixel";
}

}  // namespace teleskiff::testing
