#pragma once

#include <arpa/inet.h>

#include <cstdint>

namespace teleskiff {

// The RFB pixel format, kept in memory exactly as it travels: the maxima are big-endian.
struct pixelformat {
    std::uint8_t bitsperpixel;
    std::uint8_t depth;
    std::uint8_t bigendianflag;
    std::uint8_t truecolourflag;
    std::uint16_t redmax;  // wire byte order
    std::uint16_t greenmax;
    std::uint16_t bluemax;
    std::uint8_t redshift;
    std::uint8_t greenshift;
    std::uint8_t blueshift;
    std::uint8_t padding[3];

    std::uint16_t redMaximum() const { return ntohs(redmax); }
    std::uint16_t greenMaximum() const { return ntohs(greenmax); }
    std::uint16_t blueMaximum() const { return ntohs(bluemax); }
    void setMaxima(std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
        redmax = htons(red);
        greenmax = htons(green);
        bluemax = htons(blue);
    }

    // The decoders write 2 or 4 bytes per pixel and the depth decides how many bytes their
    // compressed pixels take, so only these layouts fit the framebuffer.
    bool isWritableByDecoders() const {
        return (bitsperpixel == 16 && (depth == 15 || depth == 16)) ||
               (bitsperpixel == 32 && (depth == 24 || depth == 32));
    }

    // The channels as one word: each maximum moved to its shift, cut to 32 bits (a shift of 32
    // or more leaves nothing of its channel).
    std::uint32_t channelMask() const {
        return channelBits(redMaximum(), redshift) | channelBits(greenMaximum(), greenshift) |
               channelBits(blueMaximum(), blueshift);
    }

private:
    static std::uint32_t channelBits(std::uint16_t maximum, std::uint8_t shift) {
        return shift < 32 ? static_cast<std::uint32_t>(std::uint64_t{maximum} << shift) : 0;
    }
};

static_assert(sizeof(pixelformat) == 16, "the pixel format is sent as it lies in memory");

}  // namespace teleskiff
