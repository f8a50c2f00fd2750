#pragma once

#include "PeerProcess.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {

// X clients that keep a display busy while a session is recorded: a text desktop (xlogo, an
// xterm repainting top every 0.2 s, an xterm with a listing), a scrolling xterm (seq), or
// moving video content (ffmpeg's SDL output of a noisy test pattern at 25 frames a second).
// The clients stop when the workload goes.
class RecordingWorkload {
public:
    enum class Kind { text, scroll, video };

    static const char* name(Kind kind);
    // The first program the workload needs that is not installed, or nothing.
    static std::optional<std::string> missingProgram(Kind kind);

    // Throws std::system_error when a client cannot be started.
    RecordingWorkload(Kind kind, const std::string& displayName, const std::filesystem::path& logFolder);

private:
    void startClient(std::vector<std::string> arguments, const std::string& logName);

    std::string displayName_;
    std::filesystem::path logFolder_;
    std::vector<std::unique_ptr<platform::testpeers::PeerProcess>> clients_;
};

}  // namespace teleskiff
