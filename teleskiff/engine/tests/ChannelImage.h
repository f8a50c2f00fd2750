#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace teleskiff {

// Pixels as red, green and blue channel values, each channel with its own maximum (31 for five
// bits, 255 for eight), so that images of different pixel formats can be compared.
struct ChannelImage {
    using Pixel = std::array<std::uint16_t, 3>;

    std::size_t width = 0;
    std::size_t height = 0;
    Pixel maxima{};
    std::vector<Pixel> pixels;  // row by row

    const Pixel& at(std::size_t x, std::size_t y) const { return pixels[y * width + x]; }

    // The part of the image from (left, top), cut at its edges.
    ChannelImage region(std::size_t left, std::size_t top, std::size_t regionWidth, std::size_t regionHeight) const {
        ChannelImage part;
        part.maxima = maxima;
        part.width = left < width ? std::min(regionWidth, width - left) : 0;
        part.height = top < height ? std::min(regionHeight, height - top) : 0;
        for (std::size_t y = top; y < top + part.height; ++y)
            for (std::size_t x = left; x < left + part.width; ++x) part.pixels.push_back(at(x, y));
        return part;
    }
};

}  // namespace teleskiff
