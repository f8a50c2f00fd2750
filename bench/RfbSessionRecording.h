#pragma once

#include "PixelFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace teleskiff {

// What one RFB client received from a server: the geometry and name of its ServerInit, the pixel
// format and encodings the client asked for, and every server-to-client byte after ServerInit,
// cut at the end of the last complete server message.
struct RfbSessionRecording {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    pixelformat format{};  // the format the client asked for, as it travels
    std::string serverName;
    std::vector<std::int32_t> encodings;
    std::vector<std::uint8_t> stream;

    // Our own file layout (a tag, the fields above, then the stream); throws std::runtime_error
    // when the file cannot be written or read, or is not a recording.
    void save(const std::filesystem::path& file) const;
    static RfbSessionRecording load(const std::filesystem::path& file);
};

}  // namespace teleskiff
