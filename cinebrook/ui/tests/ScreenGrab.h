#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cinebrook::testing {

// What an X display shows, as 0xRRGGBB pixels row by row.
struct ScreenPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;

    int count(const std::function<bool(std::uint32_t)>& test) const;
    // A binary PPM, for a look at what a test saw.
    bool savePpm(const std::filesystem::path& path) const;
};

// Nothing when the display cannot be opened or read.
std::optional<ScreenPixels> grabScreen(const std::string& displayName);

}  // namespace cinebrook::testing
