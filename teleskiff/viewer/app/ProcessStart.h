#pragma once

#include <filesystem>
#include <memory>

class QApplication;

namespace teleskiff {

// The preparations the program makes before its windows exist, in the order it calls them:
// ignoreBrokenPipe, seedRandomGenerator, keepFreedMemory and displayReachable before the
// application object, which makeApplication makes; removeCacheFolder once no other copy of the
// program runs (the cache is the running copy's); then the preference defaults are registered
// and the event loop starts. (The crash handler, QBXCrashReporter::installCrashHandler, goes in
// before all of them.)
class ProcessStart {
public:
    // What the program says on standard error when it ends for want of a display.
    static constexpr const char* cannotConnectToDisplayText = "Teleskiff: cannot connect to the display";

    // A write to a closed socket then fails with EPIPE instead of ending the process.
    static void ignoreBrokenPipe();

    // Seeds random() from the kernel's random source.
    static void seedRandomGenerator();

    // Keeps memory the process frees for its next allocations instead of handing it back to the
    // system at once. A software OpenGL renderer allocates and frees its drawing state every
    // frame; given back each time, every frame pays for the fresh pages again (page faults, a
    // large share of a frame's cost).
    static void keepFreedMemory();

    // Removes the program's folder in the user's cache folder (XdgFolders::cacheHome()).
    static void removeCacheFolder();
    // Removes `cachesFolder`/Teleskiff with everything in it, logging "Removing <path>" when
    // anything is there. Symbolic links, that folder itself included, are removed as links and
    // never followed.
    static void removeCacheFolder(const std::filesystem::path& cachesFolder);

    // Whether the windows will have a display: true unless Qt is to use the X server (as it is
    // unless QT_QPA_PLATFORM names another platform) and none answers at $DISPLAY. Without one,
    // the application object would abort the process, and the crash handler would report it.
    static bool displayReachable();

    // The application object. The display can still be lost after displayReachable answered:
    // a loaded X server hangs up on a new client now and then, and the one it hangs up on may
    // be the toolkit's own connection. Qt then ends the process with a fatal message, which
    // while the object is made means no windowing system could be set up: the program says so
    // and ends as it does without a display (the exit status 1, no crash report).
    static std::unique_ptr<QApplication> makeApplication(int& argc, char** argv);
};

}  // namespace teleskiff
