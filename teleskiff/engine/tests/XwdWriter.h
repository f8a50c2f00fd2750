#pragma once

#include "ChannelImage.h"

#include <filesystem>
#include <string>

namespace teleskiff {

// Writes a true-colour XWD file, most significant byte first, which `xwud` shows in a window
// named "xwud: " + `name`: an image with eight-bit channels at depth 24 (32 bits per pixel), one
// with the channels 5, 6, 5 at depth 16 (16 bits per pixel), as the screens of those depths take
// them.
class XwdWriter {
public:
    // Throws std::runtime_error when the file cannot be written or the channels fit neither depth.
    static void write(const std::filesystem::path& file, const ChannelImage& image, const std::string& name);
};

}  // namespace teleskiff
