/*
 * Finds the user's cache and state folders: an absolute XDG variable wins, otherwise the standard
 * folder below home. Home comes from an absolute $HOME, else from the password database. When
 * neither is usable, every function returns an empty path for callers to check.
 */
#include "XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace teleskiff {

std::filesystem::path XdgFolders::cacheHome() {
    return resolve("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path XdgFolders::stateHome() {
    return resolve("XDG_STATE_HOME", std::filesystem::path(".local") / "state");
}

std::filesystem::path XdgFolders::resolve(const char* variable, const std::filesystem::path& belowHome) {
    // Relative values are invalid by the rules and are ignored, not taken from the working folder.
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
    const std::filesystem::path home = homeFolder();
    // Without a home the result is empty, never a path relative to the working folder.
    if (home.empty()) return {};
    return home / belowHome;
}

std::filesystem::path XdgFolders::homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    // sysconf answers -1 when there is no limit; 16384 bytes are used then.
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    // A missing or relative home in the database also gives an empty path.
    if (found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
}

}  // namespace teleskiff
