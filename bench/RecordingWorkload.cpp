#include "RecordingWorkload.h"

#include "ProgramSearch.h"

namespace teleskiff {

namespace {

std::vector<std::string> programsOf(RecordingWorkload::Kind kind) {
    switch (kind) {
        case RecordingWorkload::Kind::text:
            return {"xterm", "xlogo", "top"};
        case RecordingWorkload::Kind::scroll:
            return {"xterm", "seq"};
        case RecordingWorkload::Kind::video:
            return {"ffmpeg"};
    }
    return {};
}

}  // namespace

const char* RecordingWorkload::name(Kind kind) {
    switch (kind) {
        case Kind::text:
            return "text";
        case Kind::scroll:
            return "scroll";
        case Kind::video:
            return "video";
    }
    return "unknown";
}

std::optional<std::string> RecordingWorkload::missingProgram(Kind kind) {
    for (const std::string& program : programsOf(kind)) {
        if (!platform::testpeers::findProgram(program)) return program;
    }
    return std::nullopt;
}

RecordingWorkload::RecordingWorkload(Kind kind, const std::string& displayName, const std::filesystem::path& logFolder)
    : displayName_(displayName), logFolder_(logFolder) {
    switch (kind) {
        case Kind::text:
            startClient({"xlogo", "-geometry", "300x300+900+40"}, "xlogo");
            startClient({"xterm", "-geometry", "100x40+0+0", "-e", "top", "-d", "0.2"}, "xterm-top");
            startClient({"xterm", "-geometry", "80x24+560+420", "-e", "sh", "-c",
                         "ls -l /usr/bin | head -n 200; sleep 600"},
                        "xterm-listing");
            break;
        case Kind::scroll:
            startClient({"xterm", "-geometry", "160x52+0+0", "-e", "seq", "1", "100000000"}, "xterm-seq");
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
    clients_.push_back(std::make_unique<platform::testpeers::PeerProcess>(platform::testpeers::PeerProcess::Options{
        .arguments = std::move(arguments),
        .extraEnvironment = {"DISPLAY=" + displayName_},
        .logFile = logFolder_ / (logName + ".log")}));
}

}  // namespace teleskiff
