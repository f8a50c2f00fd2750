#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff::testing {

// Long enough for any loaded machine; only a failure ever waits this long.
constexpr std::chrono::milliseconds deadline{30000};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);

// Sets the modification date of the entry itself (a link's own date, not its target's).
void setModificationDate(const std::filesystem::path& path, double secondsSince1970);

double secondsNow();

// Sets an environment variable (or unsets it, for nullopt) and restores it when it goes.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// One run of the crashing test program with XDG_STATE_HOME set to `stateHome`.
struct CrashRun {
    pid_t pid = -1;
    bool becameReady = false;
    std::optional<int> waitStatus;  // nothing when it did not end before the deadline
};

// Starts the program in `mode`, waits until its handler is installed, sends `signalToSend`
// when it is not 0, and waits for it to end.
CrashRun runCrashingProgram(const std::string& mode, int signalToSend, const std::filesystem::path& stateHome,
                            const std::filesystem::path& workingFolder);

// The regular files directly inside the folder, by name.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder);

}  // namespace teleskiff::testing
