#pragma once

#include <cstdint>

// The encoding numbers of RFB rectangles that the engine, its tools and its tests speak of.
namespace teleskiff::rfb {

inline constexpr std::int32_t encodingRaw = 0;
inline constexpr std::int32_t encodingCopyRect = 1;
inline constexpr std::int32_t encodingRRE = 2;
inline constexpr std::int32_t encodingHextile = 5;
inline constexpr std::int32_t encodingZlib = 6;
inline constexpr std::int32_t encodingTight = 7;
inline constexpr std::int32_t encodingZRLE = 16;
inline constexpr std::int32_t encodingAppleMVS = 1011;
inline constexpr std::int32_t encodingResolutionChange = -223;
inline constexpr std::int32_t encodingLastRectangle = -224;
inline constexpr std::int32_t encodingPointerPos = -232;
inline constexpr std::int32_t encodingRichCursor = -239;
inline constexpr std::int32_t encodingPixelFormatChange = -258;

// The encodings whose rectangles change framebuffer pixels (the rest are pseudo-encodings).
inline constexpr bool isDrawingEncoding(std::int32_t encoding) {
    switch (encoding) {
        case encodingRaw:
        case encodingCopyRect:
        case encodingRRE:
        case encodingHextile:
        case encodingZlib:
        case encodingTight:
        case encodingZRLE:
            return true;
        default:
            return false;
    }
}

}  // namespace teleskiff::rfb
