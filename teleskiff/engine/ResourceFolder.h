#pragma once

#include <filesystem>
#include <string_view>

namespace teleskiff {

// Where the viewer's resource files (property lists) lie when it runs: "share/teleskiff" in
// the folder above the running executable's own, so bin/teleskiff finds them in the build
// tree as it will when installed under a prefix.
class ResourceFolder {
public:
    static std::filesystem::path path();

    // The resource `name` of type `type`: path() / "name.type".
    static std::filesystem::path file(std::string_view name, std::string_view type);
};

}  // namespace teleskiff
