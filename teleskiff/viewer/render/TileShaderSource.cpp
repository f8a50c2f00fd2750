/*
 * Builds the tile fragment shader text for a framebuffer's shader code. The 5-6-5 code gets text
 * inflated from a deflated table linked into the program. Any other code gets a generated swizzle
 * shader that reads three channels named by the code's bytes.
 */
#include "TileShaderSource.h"

#include "ZlibAddition.h"

#include <cstddef>
#include <span>

namespace teleskiff {

extern const std::uint8_t shader565Deflated[];
extern const std::size_t shader565DeflatedSize;

namespace {

// Byte 0 is the lowest. For byte 2 the shift is 16, so bits 16 to 23 become the letter.
char channelLetter(std::uint32_t code, int byte) {
    return static_cast<char>((code >> (8 * byte)) & 0xff);
}

}  // namespace

std::optional<std::string> TileShaderSource::forCode(std::uint32_t code) {
    return code == rgb565Code ? rgb565() : std::optional<std::string>(swizzle(code));
}

// Alpha is fixed at 1.0, so whatever the texture's fourth channel holds never shows.
std::string TileShaderSource::swizzle(std::uint32_t code) {
    return std::string(
               "#extension GL_ARB_texture_rectangle : enable\n"
               "uniform sampler2DRect texture;\n"
               "void main()\n"
               "{\n"
               "    vec4 pixel = texture2DRect(texture, gl_TexCoord[0].st);\n"
               "    gl_FragColor = vec4(pixel.") +
           channelLetter(code, 2) + ", pixel." + channelLetter(code, 1) + ", pixel." + channelLetter(code, 0) +
           ", 1.0);\n}\n";
}

std::optional<std::string> TileShaderSource::rgb565() {
    const std::optional<std::vector<std::uint8_t>> text =
        ZlibAddition::uncompress(std::span(shader565Deflated, shader565DeflatedSize));
    // A table that fails to inflate yields nothing, and forCode passes that on.
    if (!text) return std::nullopt;
    return std::string(text->begin(), text->end());
}

}  // namespace teleskiff
