#pragma once

#include <filesystem>
#include <string_view>

namespace teleskiff {

// Stands in for the system's crash reporter. When the program dies of SIGSEGV, SIGBUS, SIGILL,
// SIGFPE or SIGABRT, the handler writes "<program>_<date>.crash" (program and process id,
// version, date, signal, backtrace) into the report folder, making the folder when needed, and
// then lets the program die of the same signal, so the exit status and any core dump stay as
// they would have been.
//
// The handler runs on an alternate stack (the calling thread's), so a stack overflow is reported
// too, and does nothing a signal handler may not: every text it writes is prepared at install
// time, and it formats only numbers, into fixed buffers, with write(2).
class CrashSignalHandler {
public:
    // Call once, early, on the main thread. False when the folder is not absolute, a text is too
    // long for the prepared buffers, or the signals cannot be set up.
    static bool install(const std::filesystem::path& reportFolder, std::string_view programName,
                        std::string_view versionText);
};

}  // namespace teleskiff
