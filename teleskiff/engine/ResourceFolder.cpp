/*
 * Finds resource files from the running executable's path, read through /proc/self/exe.
 */
#include "ResourceFolder.h"

#include <string>

namespace teleskiff {

namespace fs = std::filesystem;

fs::path ResourceFolder::path() {
    std::error_code error;
    // If the link cannot be read, the path is empty, and the result is the relative path
    // "share/teleskiff".
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return executable.parent_path().parent_path() / "share" / "teleskiff";
}

fs::path ResourceFolder::file(std::string_view name, std::string_view type) {
    std::string fileName(name);
    fileName += '.';
    fileName += type;
    return path() / fileName;
}

}  // namespace teleskiff
