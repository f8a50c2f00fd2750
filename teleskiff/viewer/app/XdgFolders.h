#pragma once

#include <filesystem>

namespace teleskiff {

// The user's base folders as the XDG base-directory rules give them: the variable when it
// holds an absolute path, else the default below the home folder. Empty when neither the
// variable nor a home folder is known.
class XdgFolders {
public:
    static std::filesystem::path cacheHome();  // $XDG_CACHE_HOME, ~/.cache
    static std::filesystem::path stateHome();  // $XDG_STATE_HOME, ~/.local/state

private:
    static std::filesystem::path resolve(const char* variable, const std::filesystem::path& belowHome);
    static std::filesystem::path homeFolder();
};

}  // namespace teleskiff
