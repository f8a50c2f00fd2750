/*
 * Times the engine's read loop over a recorded stream. For each benchmark iteration, measure
 * builds one PreparedPass per repetition: a ProtocolRig whose scripted server holds the handshake
 * replies keyed at 0 and the stream keyed at handshakeLength(). setUp must succeed before
 * decodePass runs the loop, alone or on its own thread beside the companion. The captured log
 * decides failure, a TilelockProbe records the longest tilelock hold, and the medians of the
 * per-iteration times are returned.
 */
#include "ReadLoopReplay.h"

#include "LogCapture.h"
#include "MedianTime.h"
#include "ProtocolRig.h"
#include "RfbBytes.h"
#include "ThreadCpuTime.h"
#include "TilelockProbe.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {

namespace {

using namespace rfbbytes;

std::size_t handshakeLength() {
    // Sums the RFB client's handshake message sizes. These are 12 for ProtocolVersion, 1 for the
    // chosen security type, 1 for ClientInit, the SetEncodings message, 20 for SetPixelFormat and
    // 10 for FramebufferUpdateRequest.
    return 12 + 1 + 1 + setEncodingsWithoutSettings().size() + 20 + 10;
}

// The read loop's way of ending at the end of the stream; any other end is a failure.
constexpr const char* orderlyEnd = "server seems to have closed the connection";

// A line holding "Caught " counts as a failure unless it also holds orderlyEnd. The first such
// line is returned.
std::optional<std::string> failureIn(const platform::LogCapture& log) {
    for (const std::string& line : log.lines()) {
        if (line.find("Caught ") != std::string::npos && line.find(orderlyEnd) == std::string::npos) return line;
    }
    return std::nullopt;
}

// One engine, its handshake done, with the stream waiting in its scripted server.
struct PreparedPass {
    // The server answers with version 3.8, security type 1, a zero result and a ServerInit of the
    // stream's geometry and format. The colour depth setting picks 16 or 32 bit from the
    // recording, so the engine should choose the format setUp checks.
    PreparedPass(const ReplayStream& stream, const ReadLoopReplay::Options& options)
        : rig({{0, joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                           serverInit(stream.width, stream.height, stream.format, "replay")})},
               {handshakeLength(), stream.bytes}},
              true,
              {{"colordepthindex", ProtocolRig::colourDepthIndex(stream.format.bitsperpixel == 16 ? "16 bit"
                                                                                                 : "32 bit")}},
              options.link) {}

    // Why the engine is not set up for the stream, or nothing.
    std::optional<std::string> setUp(const ReplayStream& stream, const ReadLoopReplay::Options& options) {
        // Set before the handshake, so the size holds through the whole read loop.
        if (options.fixedReceiveBuffer) {
            const int fd = rig.connection->clientstruct()->connectionreadhandle;
            const int size = *options.fixedReceiveBuffer;
            if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) return "SO_RCVBUF refused";
        }
        if (!rig.engine->setupProtocol()) return "handshake failed";
        const pixelformat& chosen = rig.engine->protocolRecord().pixelformat;
        // The recorded bytes decode correctly only in the pixel format they were recorded in.
        if (std::memcmp(&chosen, &stream.format, sizeof chosen) != 0)
            return "the engine chose another pixel format than the recording's";
        touchBuffers();
        rig.gate.setStepLength(std::chrono::milliseconds(1));
        rig.gate.openForGood();
        return std::nullopt;
    }

    // The framebuffer and the engine's buffers come zero-filled from calloc, their pages mapped
    // at first touch. A session touches them once; the pass should not pay for it again each time.
    void touchBuffers() {
        skiffscreen& screen = *rig.screen->screenstruct();
        std::memset(screen.localmemory, 0, screen.memorysize);
        protocol& record = rig.engine->protocolRecord();
        std::memset(record.receivebuffer.get(), 0, record.receivebuffersize);
        std::memset(record.zlibbuffer.get(), 0, record.zlibbuffersize);
    }

    ProtocolRig rig;
};

// How long one pass's read loop took: CPU time of the thread it ran on, and wall time.
struct PassTimes {
    std::chrono::duration<double> cpu{0};
    std::chrono::duration<double> wall{0};
};

// The read loop of one prepared pass: on this thread, or on one of its own beside the companion.
PassTimes decodePass(PreparedPass& pass, const ReadLoopReplay::Companion& companion) {
    PassTimes times;
    // Both clocks are read on whichever thread runs the loop, so threadCpuTime measures that
    // thread.
    const auto decode = [&] {
        const auto start = std::chrono::steady_clock::now();
        const auto cpuStart = threadCpuTime();
        pass.rig.engine->readFromSocketInBackground();
        times.cpu = threadCpuTime() - cpuStart;
        times.wall = std::chrono::steady_clock::now() - start;
    };
    if (!companion) {
        decode();
        return times;
    }
    // Turns false only after the loop has returned and its times are stored.
    std::atomic<bool> decoding{true};
    std::thread loop([&] {
        decode();
        decoding = false;
    });
    // The companion runs on the calling thread; join then waits for the loop thread.
    companion(pass.rig.screen, decoding);
    loop.join();
    return times;
}

}  // namespace

double ReadLoopReplay::run(benchmark::State& state, const ReplayStream& stream) { return run(state, stream, Options{}); }

double ReadLoopReplay::run(benchmark::State& state, const ReplayStream& stream, const Companion& companion) {
    Options options;
    options.companion = companion;
    return run(state, stream, options);
}

double ReadLoopReplay::run(benchmark::State& state, const ReplayStream& stream, const Options& options) {
    return measure(state, stream, options).cpuSeconds;
}

ReadLoopReplay::Medians ReadLoopReplay::measure(benchmark::State& state, const ReplayStream& stream,
                                                const Options& options) {
    std::vector<double> passSeconds;
    std::vector<double> passWallSeconds;
    std::chrono::duration<double> wall{0};
    std::chrono::nanoseconds longestHold{0};
    // Zero or negative repetitions count as one.
    const int repetitions = std::max(options.repetitions, 1);
    for (auto _ : state) {
        std::chrono::duration<double> passTime{0};
        std::chrono::duration<double> passWall{0};
        std::optional<std::string> problem;
        // Each repetition gets a fresh log capture and rig, and the first problem stops the
        // remaining repetitions.
        for (int repetition = 0; repetition < repetitions && !problem; ++repetition) {
            const platform::LogCapture log;
            PreparedPass pass(stream, options);
            problem = pass.setUp(stream, options);
            if (problem) break;
            // Started after setUp, so only holds during the read loop count.
            TilelockProbe probe(pass.rig.screen->screenstruct()->tilelock);
            const PassTimes times = decodePass(pass, options.companion);
            passTime += times.cpu;
            passWall += times.wall;
            longestHold = std::max(longestHold, probe.stop());
            problem = failureIn(log);
        }
        passSeconds.push_back(passTime.count());
        passWallSeconds.push_back(passWall.count());
        wall += passWall;
        // Manual time is the summed CPU time of the repetitions, so three repetitions of 0.2 s
        // report 0.6 s.
        state.SetIterationTime(passTime.count());
        // The failing iteration's times are still pushed, but the error makes the function return
        // zeros.
        if (problem) {
            state.SkipWithError(problem->c_str());
            break;
        }
    }
    if (state.error_occurred() || state.iterations() == 0) return {};
    const double runs = static_cast<double>(state.iterations());
    // Counts every decode of the stream: 5 iterations of 4 repetitions make 20. kIsRate then
    // divides by the total manual time.
    const double decodings = runs * repetitions;
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.bytes.size() * state.iterations() * repetitions));
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(stream.pixels) * decodings / 1e6, benchmark::Counter::kIsRate);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(stream.frames) * decodings, benchmark::Counter::kIsRate);
    state.counters["tilelock max ms"] = std::chrono::duration<double, std::milli>(longestHold).count();
    // A mean per iteration over its repetitions, unlike the returned medians.
    state.counters["wall ms"] = 1000 * wall.count() / runs;
    if (repetitions > 1) state.counters["repetitions"] = repetitions;
    return {medianTime(std::move(passSeconds)), medianTime(std::move(passWallSeconds))};
}

}  // namespace teleskiff
