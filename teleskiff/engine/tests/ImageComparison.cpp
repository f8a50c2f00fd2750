/*
 * Compares two channel images. The constructor records whether the sizes match and walks the
 * pixels only when they do. Each channel is rescaled to the coarser maximum to decide whether it
 * differs beyond the tolerance, and to 255 to add to the error sum. Each differing pixel grows a
 * bounding box, and the first one is kept as text. description turns this into a failure message.
 */
#include "ImageComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace teleskiff {

namespace {

// Rounds to the nearest step: 200 of 255 on a scale of 31 gives (6200 + 127) / 255 = 24.
unsigned rescaled(unsigned value, unsigned maximum, unsigned scale) {
    return (value * scale + maximum / 2) / maximum;
}

std::string sizeText(const ChannelImage& image) {
    return std::to_string(image.width) + "x" + std::to_string(image.height);
}

// Three channel values, then the image's three maxima.
std::string pixelText(const ChannelImage& image, std::size_t x, std::size_t y) {
    const ChannelImage::Pixel& pixel = image.at(x, y);
    char text[80];
    std::snprintf(text, sizeof text, "%u,%u,%u of %u,%u,%u", pixel[0], pixel[1], pixel[2], image.maxima[0],
                  image.maxima[1], image.maxima[2]);
    return text;
}

}  // namespace

ImageComparison::ImageComparison(const ChannelImage& ours, const ChannelImage& theirs, unsigned tolerance)
    : sameSize_(ours.width == theirs.width && ours.height == theirs.height),
      sizes_("ours " + sizeText(ours) + ", server " + sizeText(theirs)) {
    // With different sizes nothing is compared, so the counts and mean stay zero.
    if (sameSize_) compareSameSize(ours, theirs, tolerance);
}

void ImageComparison::compareSameSize(const ChannelImage& ours, const ChannelImage& theirs, unsigned tolerance) {
    double errorSum = 0;
    for (std::size_t y = 0; y < ours.height; ++y) {
        for (std::size_t x = 0; x < ours.width; ++x) {
            bool differs = false;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                const unsigned ourMaximum = ours.maxima[channel];
                const unsigned theirMaximum = theirs.maxima[channel];
                // Ours is 16 of 31 and theirs 130 of 255: both give 16 on the scale of 31, so
                // there are 0 steps. On 255 they give 132 and 130, adding 2 to the error.
                const unsigned coarse = std::min(ourMaximum, theirMaximum);
                const unsigned ourValue = ours.at(x, y)[channel];
                const unsigned theirValue = theirs.at(x, y)[channel];
                const int steps = static_cast<int>(rescaled(ourValue, ourMaximum, coarse)) -
                                  static_cast<int>(rescaled(theirValue, theirMaximum, coarse));
                // One channel over the tolerance marks the whole pixel, but the error sum takes
                // every channel.
                differs = differs || static_cast<unsigned>(std::abs(steps)) > tolerance;
                errorSum += std::abs(static_cast<int>(rescaled(ourValue, ourMaximum, 255)) -
                                     static_cast<int>(rescaled(theirValue, theirMaximum, 255)));
            }
            if (differs) noteDifference(ours, theirs, x, y);
        }
    }
    // An empty image has no channels, so its mean stays 0 instead of dividing by zero.
    const double channelCount = 3.0 * static_cast<double>(ours.width * ours.height);
    meanError_ = channelCount > 0 ? errorSum / channelCount : 0;
}

void ImageComparison::noteDifference(const ChannelImage& ours, const ChannelImage& theirs, std::size_t x,
                                     std::size_t y) {
    // The post-increment counts this pixel and tells whether it is the first in row order. The
    // first sets the box to a single point and records both values.
    if (differingPixels_++ == 0) {
        left_ = right_ = x;
        top_ = bottom_ = y;
        firstDifference_ = "first at (" + std::to_string(x) + "," + std::to_string(y) + "): ours " +
                           pixelText(ours, x, y) + ", server " + pixelText(theirs, x, y);
        return;
    }
    // Later pixels widen the box on each side.
    left_ = std::min(left_, x);
    right_ = std::max(right_, x);
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
}

// Mismatched sizes give only the sizes. Otherwise the mean has three decimals, and the box and
// first difference follow only when pixels differ.
std::string ImageComparison::description() const {
    if (!sameSize_) return "sizes differ: " + sizes_;
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.3f", meanError_);
    std::string text = sizes_ + ", " + std::to_string(differingPixels_) + " differing pixels, mean error " + mean;
    if (differingPixels_ == 0) return text;
    return text + ", within x " + std::to_string(left_) + "-" + std::to_string(right_) + " y " +
           std::to_string(top_) + "-" + std::to_string(bottom_) + ", " + firstDifference_;
}

}  // namespace teleskiff
