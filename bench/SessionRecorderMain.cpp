// teleskiff_session_recorder: records what an RFB server sends while a workload runs on its
// display, one file per encoding set, for replaying through the read loop.
//
//   teleskiff_session_recorder --out FOLDER --server xvnc|x11vnc
//                              --workload text|scroll|static|video|solid
//                              [--seconds N] [--format 32|16] [--encodings N,N,... --name NAME]
//
// Without --encodings the server's standard set is recorded (both: raw, rre, hextile, zrle,
// tight, tight-jpeg; x11vnc also zlib).

#include "RfbStreamParser.h"
#include "SessionRecordingRun.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <sstream>
#include <string>

namespace {

using teleskiff::RecordingWorkload;
using teleskiff::SessionRecordingRun;

// Prints the accepted options to standard error. Exit status 2 marks a usage error, apart from the
// 1 that main returns when recording fails.
int usage() {
    std::fprintf(stderr,
                 "usage: teleskiff_session_recorder --out FOLDER --server xvnc|x11vnc\n"
                 "           --workload text|scroll|static|video|solid\n"
                 "           [--seconds N] [--format 32|16] [--encodings N,N,... --name NAME]\n");
    return 2;
}

// Splits a comma-separated list, so "-26,5,1" gives {-26, 5, 1}. An empty or non-numeric item
// makes std::stol throw, which main reports as a failure.
std::vector<std::int32_t> encodingNumbers(const std::string& list) {
    std::vector<std::int32_t> numbers;
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) numbers.push_back(static_cast<std::int32_t>(std::stol(item)));
    return numbers;
}

// Loads a recording that has just been saved and walks it again. It prints the recording's size
// and the updates and rectangles found in its whole messages; a stream the parser cannot follow
// throws to main.
void describe(const std::filesystem::path& file) {
    const auto recording = teleskiff::RfbSessionRecording::load(file);
    const auto summary =
        teleskiff::RfbStreamParser(recording.width, recording.height, recording.format).parse(recording.stream);
    std::printf("%s: %ux%u, %zu bytes, %llu updates, %llu rectangles\n", file.string().c_str(), recording.width,
                recording.height, recording.stream.size(), static_cast<unsigned long long>(summary.updates),
                static_cast<unsigned long long>(summary.rectangles));
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments are read as flag and value pairs into this map. A repeated flag keeps its last
    // value, unknown flags are ignored, and these two defaults hold unless the flags are given.
    std::map<std::string, std::string> options{{"--seconds", "3"}, {"--format", "32"}};
    for (int index = 1; index + 1 < argc; index += 2) options[argv[index]] = argv[index + 1];
    // The program name plus whole pairs makes argc odd, so an even argc means a flag is missing
    // its value.
    if (argc % 2 == 0 || !options.contains("--out") || !options.contains("--server") ||
        !options.contains("--workload"))
        return usage();

    const std::map<std::string, SessionRecordingRun::Server> servers{{"xvnc", SessionRecordingRun::Server::xvnc},
                                                                     {"x11vnc", SessionRecordingRun::Server::x11vnc}};
    std::map<std::string, RecordingWorkload::Kind> workloads;
    for (const RecordingWorkload::Kind kind : RecordingWorkload::all()) workloads[RecordingWorkload::name(kind)] = kind;
    const auto server = servers.find(options["--server"]);
    const auto workload = workloads.find(options["--workload"]);
    if (server == servers.end() || workload == workloads.end()) return usage();
    // Any value other than "16" selects the 32-bit format.
    const teleskiff::pixelformat format = options["--format"] == "16"
                                              ? teleskiff::RfbSessionRecorder::sixteenBitFormat()
                                              : teleskiff::RfbSessionRecorder::thirtyTwoBitFormat();
    try {
        std::vector<SessionRecordingRun::Take> takes = SessionRecordingRun::standardTakes(server->second, format);
        // A custom encoding list replaces the whole standard set with one take, named by --name or
        // else "custom". --name given alone is ignored.
        if (options.contains("--encodings"))
            takes = {{options.contains("--name") ? options["--name"] : "custom",
                      {format, encodingNumbers(options["--encodings"])}}};
        const std::filesystem::path folder = options["--out"];
        std::filesystem::create_directories(folder);
        // Seconds may be fractional: "0.5" gives 500 ms. A value std::stod cannot read throws into
        // the catch below.
        const auto duration = std::chrono::milliseconds(static_cast<long>(std::stod(options["--seconds"]) * 1000));
        // record saves every take before any is described, so a failure in describe leaves all the
        // files on disk.
        for (const auto& file : SessionRecordingRun::record(server->second, workload->second, takes, duration, folder))
            describe(file);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "teleskiff_session_recorder: %s\n", failure.what());
        return 1;
    }
    return 0;
}
