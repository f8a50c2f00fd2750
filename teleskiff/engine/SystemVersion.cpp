/*
 * Maps the running kernel's release to a fixed version number. A known answer is cached in an
 * atomic, so later calls from any thread skip uname.
 */
#include "SystemVersion.h"

#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace teleskiff {

namespace {

constexpr std::size_t longestRelease = 255;

// Zero means not yet known; no mapped version is zero.
std::atomic<std::int32_t> knownVersion{0};

}  // namespace

std::optional<std::int32_t> osversionForRelease(std::string_view release) {
    if (release.empty()) return std::nullopt;
    // Only the first character counts: "8.11.2" gives 100400, while "10.3" starts with '1' and
    // gives nothing.
    switch (release.front()) {
        case '7':
            return 100300;
        case '8':
            return 100400;
        case '9':
            return 100500;
        default:
            return std::nullopt;
    }
}

std::int32_t osversion() {
    if (const std::int32_t known = knownVersion.load()) return known;
    utsname system{};
    if (::uname(&system) != 0 || ::strnlen(system.release, sizeof system.release) > longestRelease) {
        std::fputs("osversion() unable to sysctl.\n", stderr);
        return -1;
    }
    const auto version = osversionForRelease(system.release);
    if (!version) {
        std::fputs("Unknown system version\n", stderr);
        return -1;
    }
    knownVersion.store(*version);
    return *version;
}

}  // namespace teleskiff
