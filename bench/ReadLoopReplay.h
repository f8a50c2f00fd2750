#pragma once

#include "PixelFormat.h"
#include "ScriptedRfbServer.h"
#include "SkiffScreen.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace teleskiff {

// A server stream to replay after the handshake, with what it draws.
struct ReplayStream {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    pixelformat format{};  // the client's format, 16 or 32 bits per pixel as the engine asks
    std::vector<std::uint8_t> bytes;
    std::uint64_t pixels = 0;
    std::uint64_t frames = 0;
};

// Replays a stream through the engine's real read loop: a scripted server on a socket pair
// completes the handshake with the stream's geometry and pixel format, and its thread then
// writes the stream while the read loop decodes it until the end of the stream. Only the read
// loop is timed (register with UseManualTime), by the CPU time of the connection thread it runs
// on, receiving included; setting up and ending the engine is not. Reports wire bytes/s,
// "Mpixel/s" and "frames/s" per CPU second, "wall ms" per pass, and "tilelock max ms", the
// longest hold of the framebuffer's tilelock that a watching thread saw in any pass. A pass that
// ends in anything but the end of the stream (a decoder's failure, say) skips the benchmark with
// that log line.
class ReadLoopReplay {
public:
    // What runs on the calling thread while the read loop decodes on a thread of its own (a
    // renderer drawing the framebuffer, say): handed the framebuffer once the handshake has
    // sized it, it returns once `decoding` turns false.
    using Companion =
        std::function<void(const std::shared_ptr<SkiffScreen>& screen, const std::atomic<bool>& decoding)>;

    struct Options {
        // How many times one pass decodes the stream, each time on a fresh engine with a fresh
        // framebuffer, as many connections would: a short recording is timed over as many
        // decodings as make it long enough to time. The times of a pass's decodings add up.
        int repetitions = 1;
        ScriptedRfbServer::Link link = ScriptedRfbServer::Link::socketPair;
        // A receive buffer the client's socket gets fixed to after the transport has set it up.
        std::optional<int> fixedReceiveBuffer;
        Companion companion;
    };

    // The median CPU time of its passes (of the read loop's thread), or 0 when the benchmark was
    // skipped.
    static double run(benchmark::State& state, const ReplayStream& stream);
    static double run(benchmark::State& state, const ReplayStream& stream, const Companion& companion);
    static double run(benchmark::State& state, const ReplayStream& stream, const Options& options);
    // The medians of both the CPU time and the wall time of its passes, or zeros when skipped.
    struct Medians {
        double cpuSeconds = 0;
        double wallSeconds = 0;
    };
    static Medians measure(benchmark::State& state, const ReplayStream& stream, const Options& options);
};

}  // namespace teleskiff
