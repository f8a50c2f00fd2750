#pragma once

#include "RecordingWorkload.h"
#include "RfbSessionRecorder.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {

// Recording sessions: for each take a server on a fresh X display (Xvnc, or x11vnc on Xvfb), the
// workload on that display, and one recorder connected once the workload's windows are up. Takes
// run one after the other, since a server encoding for several clients at once serves each of
// them fewer updates.
class SessionRecordingRun {
public:
    enum class Server { xvnc, x11vnc };
    struct Take {
        std::string name;
        RfbSessionRecorder::Request request;
    };

    static constexpr std::uint16_t screenWidth = 1920;
    static constexpr std::uint16_t screenHeight = 1080;

    static const char* name(Server server);
    // The first program the server needs that is not installed, or nothing.
    static std::optional<std::string> missingProgram(Server server);
    // What each server is recorded with: both in Raw, RRE, Hextile, ZRLE, Tight and Tight with
    // JPEG (quality 6), x11vnc also in Zlib (Xvnc has none); CopyRect always accepted, as the
    // engine does.
    static std::vector<Take> standardTakes(Server server, const pixelformat& format);
    // Where a take's recording is written in `folder`.
    static std::filesystem::path fileFor(const std::filesystem::path& folder, Server server,
                                         RecordingWorkload::Kind workload, const std::string& takeName);

    // Records every take for `duration` of workload and writes them to `folder`; returns the
    // files. Throws std::runtime_error (or std::system_error) when a server, client or
    // recorder fails.
    static std::vector<std::filesystem::path> record(Server server, RecordingWorkload::Kind workload,
                                                     const std::vector<Take>& takes,
                                                     std::chrono::milliseconds duration,
                                                     const std::filesystem::path& folder);

private:
    static RfbSessionRecording recordTake(Server server, RecordingWorkload::Kind workload, const Take& take,
                                          std::chrono::milliseconds duration, const std::filesystem::path& folder);
};

}  // namespace teleskiff
