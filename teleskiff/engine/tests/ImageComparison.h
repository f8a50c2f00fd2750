#pragma once

#include "ChannelImage.h"

#include <cstddef>
#include <string>

namespace teleskiff {

// How two channel images of one screen differ. Each channel is compared on the coarser of the
// two images' scales (a five-bit channel against an eight-bit one on the five-bit scale), so a
// conversion between pixel formats that rounds either way stays within one step.
class ImageComparison {
public:
    // `tolerance`: the steps on the coarser scale by which a channel may differ.
    ImageComparison(const ChannelImage& ours, const ChannelImage& theirs, unsigned tolerance);

    bool sameSize() const { return sameSize_; }
    std::size_t differingPixels() const { return differingPixels_; }
    // The mean absolute channel difference, both channels widened to eight bits.
    double meanError() const { return meanError_; }
    bool matches() const { return sameSize_ && differingPixels_ == 0; }
    // For failure messages: sizes, the count, the box around the differing pixels and the
    // first of them with both values.
    std::string description() const;

private:
    void compareSameSize(const ChannelImage& ours, const ChannelImage& theirs, unsigned tolerance);
    void noteDifference(const ChannelImage& ours, const ChannelImage& theirs, std::size_t x, std::size_t y);

    bool sameSize_ = false;
    std::size_t differingPixels_ = 0;
    double meanError_ = 0;
    std::string sizes_;
    std::string firstDifference_;
    std::size_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

}  // namespace teleskiff
