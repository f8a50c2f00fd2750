// Push-to-wire latency of a queued client message: from the input side's push onto the write
// queue until the server end of a socket pair has read the message, which the update thread
// wrote as it took it. The baseline writes the same message straight to a socket pair, so the
// difference is the queue and the thread's wake-up. Figures are the median and 99th percentile.
//
// The same measure over a real TCP connection on loopback, while the server streams a recorded
// session at the client and the read loop decodes it, with TCP_NODELAY on (as the transport sets
// it) and, as the baseline, off: with Nagle's algorithm a message waits whenever the one before
// is not yet acknowledged.

#include "ClientSocketIO.h"
#include "NetworkConnection.h"
#include "ProtocolRig.h"
#include "RfbBytes.h"
#include "ScratchFolder.h"
#include "ScriptedApplication.h"
#include "SessionRecordingRun.h"
#include "SkiffScreen.h"
#include "StreamingRfbServer.h"
#include "TestPreferences.h"
#include "VNCProtocol.h"

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::duration<double, std::micro>;

const rfbbytes::Bytes keyEvent{4, 1, 0, 0, 0, 0, 0xff, 0xe3};

struct SocketPair {
    int server = -1;
    int client = -1;
    SocketPair() {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("no socket pair");
        server = ends[0];
        client = ends[1];
    }
};

bool readAll(int fd, std::uint8_t* buffer, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        const ssize_t got = ::recv(fd, buffer + have, size - have, 0);
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const rfbbytes::Bytes& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// An engine after its handshake with a server that is this thread, on a socket pair. Its steps
// last an hour, so nothing but the queued messages reaches the server.
struct Session {
    SocketPair pair;
    ScriptedApplication application;
    std::shared_ptr<NetworkConnection> connection;
    std::unique_ptr<VNCProtocol> engine;

    Session() {
        using namespace rfbbytes;
        const std::uint16_t width = 64;
        const std::uint16_t height = 64;
        writeAll(pair.server, joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                                      serverInit(width, height, standard32(), "bench")}));
        connection = NetworkConnection::withAcceptedSocket(pair.client);
        engine = VNCProtocol::create(std::make_shared<SkiffScreen>(), connection,
                                     std::make_shared<platform::plist::Dictionary>(), application);
        engine->setStepDeadline([](std::chrono::duration<double>) { return Clock::now() + std::chrono::hours(1); });
        if (!engine->setupProtocol()) throw std::runtime_error("no handshake");
        std::vector<std::uint8_t> handshake(12 + 1 + 1 + setEncodingsWithoutSettings().size() + 20 + 10);
        if (!readAll(pair.server, handshake.data(), handshake.size())) throw std::runtime_error("no handshake bytes");
    }

    ~Session() {
        connection->disconnect();
        engine->waitForUpdateThreadEnd();
        engine.reset();
        ::close(pair.server);
    }
};

void reportPercentiles(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

void queuedMessage(benchmark::State& state) {
    Session session;
    const std::shared_ptr<MTQueue> queue = session.connection->writeQueue();
    std::uint8_t received[8];
    std::vector<double> samples;
    for (auto _ : state) {
        const auto pushed = Clock::now();
        queue->push(keyEvent);
        if (!readAll(session.pair.server, received, sizeof received)) {
            state.SkipWithError("the message did not arrive");
            break;
        }
        const Microseconds latency = Clock::now() - pushed;
        state.SetIterationTime(latency.count() / 1e6);
        samples.push_back(latency.count());
    }
    reportPercentiles(state, samples);
}

void directWrite(benchmark::State& state) {
    SocketPair pair;
    client record;
    record.connectionreadhandle = pair.client;
    record.connectionwritehandle = pair.client;
    std::uint8_t received[8];
    std::vector<double> samples;
    for (auto _ : state) {
        const auto written = Clock::now();
        if (writeToClient(&record, keyEvent.data(), static_cast<std::int32_t>(keyEvent.size())) != 1 ||
            !readAll(pair.server, received, sizeof received)) {
            state.SkipWithError("the message did not arrive");
            break;
        }
        const Microseconds latency = Clock::now() - written;
        state.SetIterationTime(latency.count() / 1e6);
        samples.push_back(latency.count());
    }
    reportPercentiles(state, samples);
    ::close(pair.server);
    ::close(pair.client);
}

// What the server streams: Xvnc's Hextile of moving video, recorded once per run. Hextile
// carries nothing from one rectangle to the next, so the recording can be sent again and again.
struct StreamedSession {
    std::string problem;  // why there is none, or empty
    RfbSessionRecording recording;
};

const StreamedSession& streamedSession() {
    static const StreamedSession session = [] {
        StreamedSession recorded;
        try {
            const platform::testpeers::ScratchFolder folder;
            std::vector<SessionRecordingRun::Take> takes;
            for (const auto& take : SessionRecordingRun::standardTakes(SessionRecordingRun::Server::xvnc,
                                                                      RfbSessionRecorder::thirtyTwoBitFormat())) {
                if (take.name == "hextile") takes.push_back(take);
            }
            const auto files = SessionRecordingRun::record(SessionRecordingRun::Server::xvnc,
                                                           RecordingWorkload::Kind::video, takes,
                                                           std::chrono::milliseconds(3000), folder.path());
            recorded.recording = RfbSessionRecording::load(files.at(0));
        } catch (const std::exception& failure) {
            recorded.problem = failure.what();
        }
        return recorded;
    }();
    return session;
}

// The engine connected over TCP by its transport to a streaming server, its read loop decoding
// on a thread of its own; its steps last an hour, so only queued messages go to the server.
struct StreamingTcpSession {
    StreamingRfbServer server;
    ScriptedApplication application;
    std::shared_ptr<NetworkConnection> connection;
    std::unique_ptr<VNCProtocol> engine;
    std::thread readLoop;

    StreamingTcpSession(const RfbSessionRecording& recording, bool noDelay)
        : server(recording.width, recording.height, recording.format, recording.stream) {
        connection = NetworkConnection::withHosts({"127.0.0.1"}, server.port());
        platform::plist::Dictionary settings = TestPreferences::hostSettings("None");
        settings.insert_or_assign("colordepthindex", ProtocolRig::colourDepthIndex("32 bit"));
        if (!connection->connectWithSettings(settings)) throw std::runtime_error("no TCP connection");
        const int nagleOff = noDelay ? 1 : 0;
        if (::setsockopt(connection->clientstruct()->connectionwritehandle, IPPROTO_TCP, TCP_NODELAY, &nagleOff,
                         sizeof nagleOff) != 0)
            throw std::runtime_error("TCP_NODELAY cannot be set");
        engine = VNCProtocol::create(std::make_shared<SkiffScreen>(), connection,
                                     std::make_shared<platform::plist::Dictionary>(settings), application);
        engine->setStepDeadline([](std::chrono::duration<double>) { return Clock::now() + std::chrono::hours(1); });
        if (!engine->setupProtocol()) throw std::runtime_error("no handshake");
        readLoop = std::thread([this] { engine->readFromSocketInBackground(); });
    }

    ~StreamingTcpSession() {
        connection->disconnect();
        readLoop.join();
    }
};

void queuedMessageOverTcp(benchmark::State& state, bool noDelay) {
    const StreamedSession& session = streamedSession();
    if (!session.problem.empty()) {
        state.SkipWithError(session.problem.c_str());
        return;
    }
    std::vector<double> samples;
    try {
        StreamingTcpSession tcp(session.recording, noDelay);
        const std::shared_ptr<MTQueue> queue = tcp.connection->writeQueue();
        std::size_t written = StreamingRfbServer::clientHandshakeLength();
        for (auto _ : state) {
            const auto pushed = Clock::now();
            queue->push(keyEvent);
            written += keyEvent.size();
            const auto arrived = tcp.server.waitForClientBytes(written, std::chrono::seconds(10));
            if (!arrived) {
                state.SkipWithError("the message did not arrive");
                break;
            }
            const Microseconds latency = *arrived - pushed;
            state.SetIterationTime(latency.count() / 1e6);
            samples.push_back(latency.count());
        }
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    reportPercentiles(state, samples);
}

void queuedMessageOverTcpNoDelay(benchmark::State& state) {
    queuedMessageOverTcp(state, true);
}

void queuedMessageOverTcpWithNagle(benchmark::State& state) {
    queuedMessageOverTcp(state, false);
}

BENCHMARK(queuedMessage)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(directWrite)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(queuedMessageOverTcpNoDelay)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(queuedMessageOverTcpWithNagle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Prints the usual table, then the queued message's percentiles beside the direct write's.
class ComparingReporter : public benchmark::ConsoleReporter {
public:
    ComparingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            for (const char* counter : {"p50_us", "p99_us"}) {
                const auto found = run.counters.find(counter);
                if (found != run.counters.end()) figures_[run.run_name.function_name + counter] = found->second.value;
            }
        }
    }

    void printComparison() const {
        std::printf("\n%-44s %10s %10s\n", "push to wire, 8-byte message (us)", "p50", "p99");
        printRow("queued, written by the update thread", "queuedMessage");
        printRow("baseline: written directly", "directWrite");
        std::printf("\n%-44s %10s %10s\n", "over TCP while the server streams video (us)", "p50", "p99");
        printRow("queued, TCP_NODELAY on", "queuedMessageOverTcpNoDelay");
        printRow("baseline: TCP_NODELAY off (Nagle)", "queuedMessageOverTcpWithNagle");
        std::printf("%-44s %10.0f\n", "one update step, for scale", VNCProtocol::updateStep.count() * 1e6);
    }

private:
    void printRow(const char* label, const std::string& benchmark) const {
        const auto median = figures_.find(benchmark + "p50_us");
        const auto tail = figures_.find(benchmark + "p99_us");
        if (median == figures_.end() || tail == figures_.end()) return;
        std::printf("%-44s %10.1f %10.1f\n", label, median->second, tail->second);
    }

    std::map<std::string, double> figures_;
};

}  // namespace
}  // namespace teleskiff

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    teleskiff::ProtocolRig::useTestPreferences();
    teleskiff::ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printComparison();
    benchmark::Shutdown();
    return 0;
}
