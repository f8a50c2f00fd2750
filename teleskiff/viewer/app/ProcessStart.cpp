#include "ProcessStart.h"

#include "Log.h"
#include "ProgramName.h"
#include "XdgFolders.h"

#include <QApplication>
#include <QMessageLogContext>
#include <QString>

#include <malloc.h>
#include <sys/random.h>
#include <xcb/xcb.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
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

// The handler in place before makeApplication put its own in: it gets every other message.
QtMessageHandler handlerBeforeApplication = nullptr;

void endForWantOfADisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        handlerBeforeApplication(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)),
                 ProcessStart::cannotConnectToDisplayText);
    // Nothing of the half-made application object may run any more.
    std::_Exit(EXIT_FAILURE);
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

std::unique_ptr<QApplication> ProcessStart::makeApplication(int& argc, char** argv) {
    handlerBeforeApplication = qInstallMessageHandler(endForWantOfADisplay);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(handlerBeforeApplication);
    return application;
}

}  // namespace teleskiff
