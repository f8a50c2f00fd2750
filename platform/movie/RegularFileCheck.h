#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::movie {

// Movies are read from regular files only: a FIFO or device could block a reader forever.
// Symbolic links are followed to their target.
class RegularFileCheck {
public:
    // The reason the path is refused, or nothing when it names a regular file.
    static std::optional<std::string> refusal(const std::filesystem::path& path);
};

}  // namespace platform::movie
