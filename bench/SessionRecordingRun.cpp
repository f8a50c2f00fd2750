/*
 * Records what an RFB server sends while a workload draws on its display, with a fresh server for
 * each take. record first checks that the server's and the workload's programs are installed.
 * Then, one take at a time, recordTake starts the server, starts the workload on its display,
 * waits for it to settle and connects a recorder with the take's request. It waits for the
 * recorder's first bytes, lets it run for the duration and saves the result. The server, the
 * workload clients and the recorder are all locals of recordTake, so each take's objects are
 * destroyed before the next take starts.
 */
#include "SessionRecordingRun.h"

#include "LoopbackPorts.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "Readiness.h"
#include "XvfbServer.h"
#include "XvncServer.h"

#include "RfbEncodings.h"

#include <memory>
#include <stdexcept>
#include <thread>

namespace teleskiff {

namespace {

using namespace std::chrono_literals;

using namespace teleskiff::rfb;

// RFB's JPEG quality pseudo-encodings are -32 plus the level, so -26 asks for level 6.
constexpr std::int32_t jpegQualitySix = -32 + 6;

// The workload's windows are up before the recorder connects.
constexpr auto settleTime = 1s;
// How long recordTake waits for the server's first bytes before it throws.
constexpr auto firstUpdatePatience = 15s;

// "1920x1080": Xvnc takes it as -geometry, and Xvfb takes it with "x24" appended as its screen
// size and depth.
const std::string geometry =
    std::to_string(SessionRecordingRun::screenWidth) + "x" + std::to_string(SessionRecordingRun::screenHeight);

// A running server and the display its workload draws on.
struct RunningServer {
    // Either xvnc alone is set, or xvfb together with x11vnc. Members are destroyed in reverse
    // order, so x11vnc goes before the Xvfb display it serves.
    std::unique_ptr<platform::testpeers::XvncServer> xvnc;
    std::unique_ptr<platform::testpeers::XvfbServer> xvfb;
    std::unique_ptr<platform::testpeers::PeerProcess> x11vnc;
    std::uint16_t port = 0;
    std::string displayName;
};

RunningServer startServer(SessionRecordingRun::Server server, const std::filesystem::path& folder) {
    RunningServer running;
    if (server == SessionRecordingRun::Server::xvnc) {
        running.xvnc = std::make_unique<platform::testpeers::XvncServer>(
            folder / "xvnc.log", std::vector<std::string>{"-geometry", geometry, "-depth", "24"});
        running.port = running.xvnc->port();
        running.displayName = running.xvnc->displayName();
        return running;
    }
    running.xvfb = std::make_unique<platform::testpeers::XvfbServer>(
        folder / "xvfb.log", std::vector<std::string>{"-screen", "0", geometry + "x24"});
    running.displayName = running.xvfb->displayName();
    // Xvnc reports its own port, while x11vnc is given a free loopback port and -localhost keeps
    // it on loopback. -nopw lets the recorder connect without a password.
    running.port = platform::testpeers::freeLoopbackPort();
    running.x11vnc = std::make_unique<platform::testpeers::PeerProcess>(platform::testpeers::PeerProcess::Options{
        .arguments = {"x11vnc", "-display", running.displayName, "-rfbport", std::to_string(running.port),
                      "-localhost", "-nopw", "-forever", "-shared", "-quiet"},
        .logFile = folder / "x11vnc.log"});
    // Throws with x11vnc's log when nothing listens on the port within 15 s.
    if (!platform::testpeers::waitForPort(running.port, 15s))
        throw std::runtime_error("x11vnc did not start: " + running.x11vnc->logText());
    return running;
}

}  // namespace

const char* SessionRecordingRun::name(Server server) {
    return server == Server::xvnc ? "xvnc" : "x11vnc";
}

std::optional<std::string> SessionRecordingRun::missingProgram(Server server) {
    // Programs are checked in list order, so for x11vnc a missing Xvfb is reported before a
    // missing x11vnc.
    const std::vector<std::string> programs =
        server == Server::xvnc ? std::vector<std::string>{"Xvnc"} : std::vector<std::string>{"Xvfb", "x11vnc"};
    for (const std::string& program : programs) {
        if (!platform::testpeers::findProgram(program)) return program;
    }
    return std::nullopt;
}

std::vector<SessionRecordingRun::Take> SessionRecordingRun::standardTakes(Server server, const pixelformat& format) {
    std::vector<Take> takes{{"raw", {format, {encodingRaw, encodingCopyRect}}},
                            {"rre", {format, {encodingRRE, encodingCopyRect}}},
                            {"hextile", {format, {encodingHextile, encodingCopyRect}}},
                            {"zrle", {format, {encodingZRLE, encodingCopyRect}}},
                            {"tight", {format, {encodingTight, encodingCopyRect}}},
                            {"tight-jpeg", {format, {encodingTight, encodingCopyRect, jpegQualitySix}}}};
    // Zlib is appended last and only for x11vnc. Every take also accepts CopyRect.
    if (server == Server::x11vnc) takes.push_back({"zlib", {format, {encodingZlib, encodingCopyRect}}});
    return takes;
}

std::filesystem::path SessionRecordingRun::fileFor(const std::filesystem::path& folder, Server server,
                                                   RecordingWorkload::Kind workload, const std::string& takeName) {
    // For example "x11vnc-text-zlib.rfbrec" inside the folder.
    return folder / (std::string(name(server)) + "-" + RecordingWorkload::name(workload) + "-" + takeName + ".rfbrec");
}

std::vector<std::filesystem::path> SessionRecordingRun::record(Server server, RecordingWorkload::Kind workload,
                                                               const std::vector<Take>& takes,
                                                               std::chrono::milliseconds duration,
                                                               const std::filesystem::path& folder) {
    // Both checks run before any take, so a missing program throws before any server starts or any
    // file is written.
    if (const auto missing = missingProgram(server)) throw std::runtime_error(*missing + " is not installed");
    if (const auto missing = RecordingWorkload::missingProgram(workload))
        throw std::runtime_error(*missing + " is not installed");
    std::vector<std::filesystem::path> files;
    for (const Take& take : takes) {
        files.push_back(fileFor(folder, server, workload, take.name));
        // Each take is saved as soon as it is recorded, so a take that throws leaves the earlier
        // takes' files in place.
        recordTake(server, workload, take, duration, folder).save(files.back());
    }
    return files;
}

RfbSessionRecording SessionRecordingRun::recordTake(Server server, RecordingWorkload::Kind workload, const Take& take,
                                                    std::chrono::milliseconds duration,
                                                    const std::filesystem::path& folder) {
    const RunningServer running = startServer(server, folder);
    const RecordingWorkload clients(workload, running.displayName, folder);
    std::this_thread::sleep_for(settleTime);
    // The recorder is declared after running and clients, so it is destroyed before them, once
    // finish has returned the recording.
    RfbSessionRecorder recorder(running.port, take.request);
    recorder.start();
    // The duration is counted from the server's first bytes, not from connecting.
    if (!recorder.waitForFirstBytes(firstUpdatePatience))
        throw std::runtime_error(std::string(name(server)) + " sent no update");
    std::this_thread::sleep_for(duration);
    return recorder.finish();
}

}  // namespace teleskiff
