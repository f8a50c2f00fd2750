#pragma once

#include "ChannelImage.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace teleskiff {

// The channels of one pixel value, given each channel's maximum and shift.
struct ChannelLayout {
    ChannelImage::Pixel maxima{};
    std::array<std::uint8_t, 3> shifts{};

    ChannelImage::Pixel split(std::uint32_t value) const {
        ChannelImage::Pixel channels{};
        for (std::size_t channel = 0; channel < 3; ++channel)
            channels[channel] = static_cast<std::uint16_t>((value >> shifts[channel]) & maxima[channel]);
        return channels;
    }
};

}  // namespace teleskiff
