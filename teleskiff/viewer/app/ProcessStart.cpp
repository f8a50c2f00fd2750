#include "ProcessStart.h"

#include "Log.h"
#include "ProgramName.h"
#include "XdgFolders.h"

#include <malloc.h>
#include <sys/random.h>
#include <xcb/xcb.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <system_error>

namespace teleskiff {

namespace {

// Freed memory at the top of the heap is kept up to this much.
constexpr int keptFreedBytes = 64 << 20;

bool readKernelRandom(unsigned int& seed) {
    for (;;) {
        const ssize_t got = ::getrandom(&seed, sizeof seed, 0);
        if (got == static_cast<ssize_t>(sizeof seed)) return true;
        if (got < 0 && errno != EINTR) return false;
    }
}

// Only when the kernel refuses getrandom (a sandbox filter): still different per start.
unsigned int clockAndProcessSeed() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned int>(now.tv_nsec) ^ static_cast<unsigned int>(now.tv_sec) ^
           (static_cast<unsigned int>(::getpid()) << 16);
}

}  // namespace

void ProcessStart::ignoreBrokenPipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

void ProcessStart::seedRandomGenerator() {
    unsigned int seed = 0;
    if (!readKernelRandom(seed)) seed = clockAndProcessSeed();
    ::srandom(seed);
}

void ProcessStart::keepFreedMemory() {
    ::mallopt(M_TRIM_THRESHOLD, keptFreedBytes);
}

void ProcessStart::removeCacheFolder() {
    const std::filesystem::path cachesFolder = XdgFolders::cacheHome();
    if (!cachesFolder.empty()) removeCacheFolder(cachesFolder);
}

void ProcessStart::removeCacheFolder(const std::filesystem::path& cachesFolder) {
    const std::filesystem::path programCache = cachesFolder / programName;
    std::error_code error;
    // symlink_status: a link (even a dangling one) counts as something there, and is what goes.
    if (std::filesystem::symlink_status(programCache, error).type() == std::filesystem::file_type::not_found) return;
    platform::logMessage("Removing %s", programCache.c_str());
    // remove_all never follows links: a link is unlinked, inside folders as well.
    std::filesystem::remove_all(programCache, error);
}

bool ProcessStart::displayReachable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0' && std::string_view(platform).substr(0, 3) != "xcb") return true;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

}  // namespace teleskiff
