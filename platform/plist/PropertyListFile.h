#pragma once

#include "Value.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform::plist {

// XML property lists on disk.
class PropertyListFile {
public:
    // The file's value, or nullopt with `error` set: the system's reason when the file cannot
    // be read, "line N: ..." when its text is not a property list.
    static std::optional<Value> read(const std::filesystem::path& path, std::string& error);

    // Replaces the file in one step: the text goes to a temporary file (mode 0600) in the same
    // folder, is flushed to disk, and is renamed over `path`, so readers see the old file or
    // the new one, never a part. The folder must exist. A null value is refused. On failure
    // the old file is untouched, no temporary file is left, and `error` says why.
    static bool writeAtomically(const Value& value, const std::filesystem::path& path,
                                std::string& error);

private:
    static bool readAll(int descriptor, std::string& text, std::string& error);
    static bool writeAll(int descriptor, const std::string& text);
};

}  // namespace platform::plist
