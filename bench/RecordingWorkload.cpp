/*
 * Defines five display workloads: which programs each needs, how long to record it, and which X
 * clients to launch for it. The constructor starts the clients at once, each with DISPLAY set to
 * the given display and its output sent to its own log file in the log folder. The clients are
 * held in clients_ for as long as the object lives. missingProgram lets a caller skip a workload
 * before anything is launched.
 */
#include "RecordingWorkload.h"

#include "ProgramSearch.h"

namespace teleskiff {

namespace {

// Programs looked up before a workload starts; for text this includes top, which its xterm runs.
std::vector<std::string> programsOf(RecordingWorkload::Kind kind) {
    switch (kind) {
        case RecordingWorkload::Kind::text:
            return {"xterm", "xlogo", "top"};
        case RecordingWorkload::Kind::scroll:
            return {"xterm", "seq"};
        case RecordingWorkload::Kind::staticDesktop:
            return {"xterm", "xlogo"};
        case RecordingWorkload::Kind::video:
            return {"ffmpeg"};
        case RecordingWorkload::Kind::solid:
            return {"xsetroot"};
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// Shared by the text and static workloads: an xterm prints the first 200 lines of a listing and
// then sleeps, so its window keeps the same content while the session is recorded.
const std::vector<std::string> listing{"xterm", "-geometry", "80x24+560+420", "-e", "sh", "-c",
                                       "ls -l /usr/bin | head -n 200; sleep 600"};

}  // namespace

const std::vector<RecordingWorkload::Kind>& RecordingWorkload::all() {
    static const std::vector<Kind> kinds{Kind::text, Kind::scroll, Kind::staticDesktop, Kind::video, Kind::solid};
    return kinds;
}

const char* RecordingWorkload::name(Kind kind) {
    switch (kind) {
        case Kind::text:
            return "text";
        case Kind::scroll:
            return "scroll";
        case Kind::staticDesktop:
            // staticDesktop is reported under the shorter name "static".
            return "static";
        case Kind::video:
            return "video";
        case Kind::solid:
            return "solid";
    }
    return "unknown";
}

std::chrono::milliseconds RecordingWorkload::recordingLength(Kind kind) {
    // Text, scroll and video get 3000 ms; staticDesktop and solid get 1000 ms.
    const bool moving = kind == Kind::text || kind == Kind::scroll || kind == Kind::video;
    return moving ? std::chrono::milliseconds(3000) : std::chrono::milliseconds(1000);
}

std::optional<std::string> RecordingWorkload::missingProgram(Kind kind) {
    for (const std::string& program : programsOf(kind)) {
        // Programs are checked in list order, so for scroll a missing xterm is reported before
        // seq.
        if (!platform::testpeers::findProgram(program)) return program;
    }
    return std::nullopt;
}

// If a later start throws, the constructor fails, and clients_, already constructed, releases the
// clients started so far.
RecordingWorkload::RecordingWorkload(Kind kind, const std::string& displayName, const std::filesystem::path& logFolder)
    : displayName_(displayName), logFolder_(logFolder) {
    switch (kind) {
        case Kind::text:
            startClient({"xlogo", "-geometry", "300x300+900+40"}, "xlogo");
            startClient({"xterm", "-geometry", "100x40+0+0", "-e", "top", "-d", "0.2"}, "xterm-top");
            startClient(listing, "xterm-listing");
            break;
        case Kind::scroll:
            startClient({"xterm", "-geometry", "160x52+0+0", "-e", "seq", "1", "100000000"}, "xterm-seq");
            break;
        case Kind::staticDesktop:
            startClient({"xlogo", "-geometry", "300x300+900+40"}, "xlogo");
            startClient(listing, "xterm-listing");
            break;
        case Kind::solid:
            startClient({"xsetroot", "-solid", "#3a6ea5"}, "xsetroot");
            break;
        case Kind::video:
            startClient({"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                         "testsrc2=size=640x480:rate=25,noise=alls=12:allf=t+u", "-pix_fmt", "rgb24", "-f", "sdl",
                         "video"},
                        "ffmpeg");
            break;
    }
}

void RecordingWorkload::startClient(std::vector<std::string> arguments, const std::string& logName) {
    // Each client gets only DISPLAY added to its environment and writes to
    // logFolder_/<logName>.log.
    clients_.push_back(std::make_unique<platform::testpeers::PeerProcess>(platform::testpeers::PeerProcess::Options{
        .arguments = std::move(arguments),
        .extraEnvironment = {"DISPLAY=" + displayName_},
        .logFile = logFolder_ / (logName + ".log")}));
}

}  // namespace teleskiff
