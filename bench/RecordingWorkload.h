#pragma once

#include "PeerProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {

// X clients that keep a display busy while a session is recorded: a text desktop (xlogo, an
// xterm repainting top every 0.2 s, an xterm with a listing), a scrolling xterm (seq), a static
// desktop (xlogo and the listing, nothing moving), moving video content (ffmpeg's SDL output of
// a noisy test pattern at 25 frames a second), or a solid root colour alone. The clients stop
// when the workload goes.
class RecordingWorkload {
public:
    enum class Kind { text, scroll, staticDesktop, video, solid };

    static const std::vector<Kind>& all();

    static const char* name(Kind kind);
    // Long enough to time what the workload sends after the first update; the static ones send
    // little more than that.
    static std::chrono::milliseconds recordingLength(Kind kind);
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
