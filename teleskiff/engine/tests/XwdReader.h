#pragma once

#include "ChannelImage.h"

#include <filesystem>
#include <string_view>

namespace teleskiff {

// Reads the true-colour ZPixmap images that `xwd` writes (16, 24 or 32 bits per pixel, either
// byte order) into channel values by the image's own colour masks; also the direct-colour
// pictures with an identity colour map that it writes of a window whose children have other
// visuals.
class XwdReader {
public:
    // Throws std::runtime_error for a file that is short, not a true-colour ZPixmap, or of
    // another pixel size.
    static ChannelImage read(const std::filesystem::path& file);
    static ChannelImage parse(std::string_view bytes);
};

}  // namespace teleskiff
