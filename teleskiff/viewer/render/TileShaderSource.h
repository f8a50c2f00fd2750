#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace teleskiff {

// The fragment shaders that turn a framebuffer's pixels into colours, chosen by the
// framebuffer's shader code.
class TileShaderSource {
public:
    static constexpr std::uint32_t rgb565Code = 565;

    // The source for a code: the 5-6-5 shader, or the swizzle shader for the letters of a
    // swizzle code. Nothing when the stored 5-6-5 text does not unpack.
    static std::optional<std::string> forCode(std::uint32_t code);

    // Writes the texture's channels named by the code's bytes 2, 1 and 0 as red, green and blue.
    static std::string swizzle(std::uint32_t code);
    // The 5-6-5 shader, kept deflated in the program.
    static std::optional<std::string> rgb565();
};

}  // namespace teleskiff
