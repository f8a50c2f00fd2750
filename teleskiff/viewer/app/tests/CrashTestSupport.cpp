/*
 * Helpers shared by the crash tests: whole-file reading and writing, file dates, wall-clock
 * seconds, an environment variable held for a scope, and a listing of a folder's regular files.
 * runCrashingProgram starts the crashing program with a pipe handed to it as descriptor 3, waits
 * for its ready line, sends a signal if one is given, and waits for the program to end within the
 * shared deadline. The parent drops its own write end right after spawning, so a child that dies
 * before it is ready shows up as end of file rather than a wait to the deadline.
 */
#include "CrashTestSupport.h"

#include "ChildSpawn.h"
#include "ChildWait.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Where the build put the crashing program (defined in a source the build makes).
extern const char* const teleskiffCrashingProgram;

namespace teleskiff::testing {

namespace {

// Must match the descriptor the crashing program writes its ready line to.
constexpr int readyDescriptorInChild = 3;

// True once the child writes its line; false when it closes the pipe (dies) or the deadline passes.
bool waitForReadyLine(int fd) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        pollfd waiting{fd, POLLIN, 0};
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // poll waits only for the time left, clamped at zero, so an overdue deadline becomes a
        // check that does not block.
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<std::int64_t>(0, remaining.count())));
        // A signal that interrupts poll retries with the time now left; a timeout (0) or any other
        // error ends the wait as not ready.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[8];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // One read decides: 0 bytes means every write end is closed, and only a first byte of '1'
        // counts as ready.
        return count > 0 && buffer[0] == '1';
    }
    return false;
}

}  // namespace

std::string readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string rather
    // than an error.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    // Parent folders are made first, and trunc replaces earlier content; a failed flush throws, so
    // a test never goes on with a partly written file.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << text;
    if (!stream.flush()) throw std::runtime_error("cannot write " + path.string());
}

void setModificationDate(const std::filesystem::path& path, double secondsSince1970) {
    const double whole = std::floor(secondsSince1970);
    // Splits the time into seconds and nanoseconds, for example 12.25 gives 12 s and 250000000 ns;
    // floor keeps the fraction non-negative for dates before 1970.
    const timespec date{static_cast<time_t>(whole), static_cast<long>((secondsSince1970 - whole) * 1e9)};
    // Access and modification times both get the date.
    const timespec times[2] = {date, date};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("cannot set the date of " + path.string());
    }
}

double secondsNow() {
    // Wall-clock seconds since 1970, including the fraction.
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // The old value is saved before the change; if the variable was unset, saved_ stays empty and
    // the destructor unsets it rather than setting an empty value.
    if (const char* current = std::getenv(name_.c_str())) saved_ = current;
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (saved_) {
        ::setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

CrashRun runCrashingProgram(const std::string& mode, int signalToSend, const std::filesystem::path& stateHome,
                            const std::filesystem::path& workingFolder) {
    int ends[2];
    // Both ends are close-on-exec, so they are not inherited through an exec.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    platform::testpeers::UniqueFd readEnd(ends[0]);
    platform::testpeers::UniqueFd writeEnd(ends[1]);
    const platform::testpeers::UniqueFd log(
        ::open((workingFolder / "program.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));

    CrashRun run;
    run.pid = platform::testpeers::spawnChild({.arguments = {teleskiffCrashingProgram, mode},
                                               .extraEnvironment = {"XDG_STATE_HOME=" + stateHome.string()},
                                               .workingDirectory = workingFolder,
                                               .outputFd = log.get(),
                                               .passedFd = writeEnd.get(),
                                               .passedFdNumber = readyDescriptorInChild});
    // Closing the parent's write end right after the spawn lets the pipe reach end of file once
    // the child's copy is gone; otherwise a child that died early would leave the wait running to
    // the deadline.
    writeEnd.reset();
    run.becameReady = waitForReadyLine(readEnd.get());
    // A signal goes only to a child that reported ready, so its handler is already installed when
    // the signal arrives.
    if (run.becameReady && signalToSend != 0) ::kill(run.pid, signalToSend);
    run.waitStatus = platform::testpeers::waitForChildExit(run.pid, deadline);
    // A program that hangs is a failure: end it, and report no status.
    if (!run.waitStatus) platform::testpeers::stopChild(run.pid, std::chrono::milliseconds(1000));
    return run;
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // Errors, including a missing folder, end the listing instead of throwing, so an absent folder
    // gives an empty list.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file()) files.push_back(entry->path());
    }
    // Sorted by path, so dated report names come out oldest first.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace teleskiff::testing
