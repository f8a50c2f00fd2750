#pragma once

#include "ImageBuffer.h"
#include "WriteResult.h"

#include <filesystem>

namespace platform::image {

// Writes Adam7-interlaced PNG files. The file appears complete or not at all: the image goes
// to a temporary file in the destination folder, which is renamed over the destination only
// once fully written and flushed. The file gets the mode the process's umask gives a new
// file; a temporary file left by a crash is named ".<file name>.XXXXXX".
class InterlacedPngWriter {
public:
    static WriteResult write(const ImageBuffer& image, const std::filesystem::path& destination);
};

}  // namespace platform::image
