/*
 * Stats the path, following links, and returns the system's error text or "not a regular file"; a
 * regular file returns nothing.
 */
#include "RegularFileCheck.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace platform::movie {

std::optional<std::string> RegularFileCheck::refusal(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return "cannot open " + path.string() + ": " + std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return "cannot open " + path.string() + ": not a regular file";
    return std::nullopt;
}

}  // namespace platform::movie
