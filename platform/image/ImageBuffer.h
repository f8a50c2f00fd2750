#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::image {

enum class PixelFormat { Rgb24, Rgba32 };

// Borrowed pixels, rows top to bottom; stride is the byte distance between row starts.
struct ImageBuffer {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    PixelFormat format = PixelFormat::Rgb24;
    const std::uint8_t* pixels = nullptr;
};

inline std::size_t bytesPerPixel(PixelFormat format) noexcept
{
    return format == PixelFormat::Rgba32 ? 4 : 3;
}

}  // namespace platform::image
