#pragma once

#include "DecoderFixture.h"
#include "FramebufferRectangle.h"
#include "RfbBytes.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace teleskiff::testing {

// Framebuffers drawn as text, one character per pixel, so that a decoder's expected result is a
// picture a reader can check by eye. Each character stands for pixel bytes of its own: '#' for
// the paint a test puts everywhere first (what no decoder wrote), '0' for the pixel value 0,
// letters for colours whose bytes all differ.
using rfbbytes::Bytes;

inline constexpr std::uint8_t paintByte = 0xEE;

// The bytes of a pixel as a server sends them and the framebuffer keeps them.
Bytes colour(char key, std::uint8_t bytesPerPixel);
Bytes colours(const std::string& keys, std::uint8_t bytesPerPixel);
Bytes rectangleHeader(const FramebufferRectangle& rect);

// A picture from runs of equal rows: {3, "#ab#"} is three rows "#ab#".
std::vector<std::string> picture(std::initializer_list<std::pair<int, std::string>> rowRuns);
// The whole framebuffer as a picture; '?' marks bytes that are no colour's.
std::vector<std::string> pictureOf(DecoderFixture& fixture);

// A decoder run on hand-made bytes and what it must leave: the framebuffer (painted first, so
// the picture also shows what lies outside the rectangle), the labels of its ensures in order
// and how many bytes at the end it leaves unread.
struct PictureCase {
    std::string name;
    std::uint8_t bytesPerPixel;
    FramebufferRectangle rect;
    Bytes bytes;  // from the rectangle header on
    std::vector<std::string> labels;
    std::vector<std::string> picture;
    std::size_t unread = 0;
};

// A stream that ends inside the field with the given label.
struct ShortReadCase {
    std::string name;
    std::uint8_t bytesPerPixel;
    FramebufferRectangle rect;
    Bytes bytes;
    std::string label;
};

// Failure messages name a case instead of dumping its bytes.
void PrintTo(const PictureCase& testCase, std::ostream* out);
void PrintTo(const ShortReadCase& testCase, std::ostream* out);

std::string caseName(const std::string& name, std::uint8_t bytesPerPixel);

}  // namespace teleskiff::testing
