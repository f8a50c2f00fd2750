/*
 * Splits PATH at each ':' and returns the first candidate that is a regular file this process may
 * execute.
 */
#include "ProgramSearch.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace platform::testpeers {

std::optional<std::filesystem::path> findProgram(std::string_view name) {
    const char* searchPath = std::getenv("PATH");
    // Used only when PATH is unset altogether.
    std::string_view remaining = searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto separator = remaining.find(':');
        std::filesystem::path folder(remaining.substr(0, separator));
        // An empty entry, as in "::/bin" or a trailing ':', stands for the current directory.
        if (folder.empty()) {
            folder = ".";
        }
        const auto candidate = folder / name;
        std::error_code error;
        // The error_code keeps a missing or unreadable candidate from throwing; it simply fails
        // the test.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (separator == std::string_view::npos) {
            return std::nullopt;
        }
        remaining.remove_prefix(separator + 1);
    }
}

}  // namespace platform::testpeers
