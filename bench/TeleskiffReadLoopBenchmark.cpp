// Teleskiff's read loop replaying generated server streams through a socket pair (the scripted
// server's thread is the feeder): full 1920x1080 Raw frames, CopyRect scrolls and many small
// Raw rectangles (16 x 16 and 8 x 8), each beside a baseline of the same work measured in the
// same run: a memcpy of the same bytes for Raw, a memmove of the same pixels inside a framebuffer
// for the scrolls. Recorded sessions are replayed the same way in
// TeleskiffRecordedSessionBenchmark.cpp. Every time is CPU time of the working thread, except for
// the full frames once more over a TCP connection on loopback, where the wall time shows how
// the socket's receive buffer paces the sender: with the kernel sizing it (as the transport
// leaves it), and fixed at 90000 bytes as the baseline.

#include "MedianTime.h"
#include "ReadLoopReplay.h"
#include "RfbBytes.h"
#include "SpeedGoals.h"
#include "ThreadCpuTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace rfbbytes;

constexpr std::uint16_t width = 1920;
constexpr std::uint16_t height = 1080;
constexpr std::size_t rowBytes = std::size_t{width} * 4;
constexpr int framesPerRun = 8;
constexpr int scrollsPerRun = 64;
constexpr std::uint16_t scrollRows = 16;

Bytes rectangleHeader(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, std::int32_t encoding) {
    return joined({u16(x), u16(y), u16(w), u16(h), u32(static_cast<std::uint32_t>(encoding))});
}

void append(Bytes& stream, const Bytes& part) {
    stream.insert(stream.end(), part.begin(), part.end());
}

using Stream = ReplayStream;

Stream emptyStream() {
    Stream stream;
    stream.width = width;
    stream.height = height;
    stream.format = standard32();
    return stream;
}

Stream fullFrames() {
    Stream stream = emptyStream();
    for (int frame = 0; frame < framesPerRun; ++frame) {
        append(stream.bytes, joined({u8({0, 0}), u16(1), rectangleHeader(0, 0, width, height, 0)}));
        append(stream.bytes, repeated(static_cast<std::uint8_t>(frame), rowBytes * height));
        stream.pixels += std::uint64_t{width} * height;
        ++stream.frames;
    }
    return stream;
}

// Each frame scrolls the screen up by 16 rows and draws the new strip at the bottom.
Stream scrolls() {
    Stream stream = emptyStream();
    for (int frame = 0; frame < scrollsPerRun; ++frame) {
        append(stream.bytes, joined({u8({0, 0}), u16(2), rectangleHeader(0, 0, width, height - scrollRows, 1), u16(0),
                                     u16(scrollRows), rectangleHeader(0, height - scrollRows, width, scrollRows, 0)}));
        append(stream.bytes, repeated(static_cast<std::uint8_t>(frame), rowBytes * scrollRows));
        stream.pixels += std::uint64_t{width} * height;
        ++stream.frames;
    }
    return stream;
}

// Square Raw rectangles of `side` pixels over the whole screen (the bottom row cut to the
// screen's edge), one update per frame.
Stream smallRectangles(std::uint16_t side) {
    Stream stream = emptyStream();
    const std::uint16_t rows = (height + side - 1) / side;
    const std::uint16_t count = static_cast<std::uint16_t>((width / side) * rows);
    for (int frame = 0; frame < framesPerRun; ++frame) {
        append(stream.bytes, joined({u8({0, 0}), u16(count)}));
        for (std::uint16_t y = 0; y < height; y += side) {
            const std::uint16_t rectHeight = std::min<std::uint16_t>(side, static_cast<std::uint16_t>(height - y));
            for (std::uint16_t x = 0; x < width; x += side) {
                append(stream.bytes, rectangleHeader(x, y, side, rectHeight, 0));
                append(stream.bytes, repeated(static_cast<std::uint8_t>(x ^ y), std::size_t{side} * rectHeight * 4));
            }
        }
        stream.pixels += std::uint64_t{width} * height;
        ++stream.frames;
    }
    return stream;
}

const Stream& fullFrameStream() {
    static const Stream stream = fullFrames();
    return stream;
}
const Stream& scrollStream() {
    static const Stream stream = scrolls();
    return stream;
}
const Stream& sixteenPixelStream() {
    static const Stream stream = smallRectangles(16);
    return stream;
}
const Stream& eightPixelStream() {
    static const Stream stream = smallRectangles(8);
    return stream;
}

// Median CPU seconds per pass of every benchmark so far, for the ratios.
std::map<std::string, double>& secondsPerPass() {
    static std::map<std::string, double> seconds;
    return seconds;
}

double secondsOf(const std::string& name) {
    const auto found = secondsPerPass().find(name);
    return found == secondsPerPass().end() ? 0.0 : found->second;
}

void timePasses(benchmark::State& state, const std::string& name, const std::function<void()>& pass) {
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = threadCpuTime();
        pass();
        const std::chrono::duration<double> elapsed = threadCpuTime() - start;
        state.SetIterationTime(elapsed.count());
        seconds.push_back(elapsed.count());
    }
    if (!seconds.empty()) secondsPerPass()[name] = medianTime(std::move(seconds));
}

void replay(benchmark::State& state, const std::string& name, const Stream& stream) {
    const double seconds = ReadLoopReplay::run(state, stream);
    if (seconds > 0) secondsPerPass()[name] = seconds;
}

// Each of these goals is a rate the read loop must reach: the baseline's time over its own.
void recordGoal(const std::string& goal, const std::string& subject, double baselineSeconds, double engineSeconds,
                double limit) {
    if (baselineSeconds > 0 && engineSeconds > 0)
        SpeedGoals::record({goal, subject, baselineSeconds / engineSeconds, limit, SpeedGoals::Bound::atLeast, 1,
                            engineSeconds, baselineSeconds});
}

void BM_FullFrameRawMemcpyBaseline(benchmark::State& state) {
    const Stream& stream = fullFrameStream();
    Bytes target(stream.bytes.size());
    timePasses(state, "fullFrameMemcpy", [&] {
        std::memcpy(target.data(), stream.bytes.data(), stream.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.bytes.size() * state.iterations()));
}

void BM_FullFrameRaw(benchmark::State& state) {
    replay(state, "fullFrame", fullFrameStream());
    recordGoal("Raw and CopyRect: memcpy of the same bytes / read loop", "generated 1920x1080 Raw frames",
               secondsOf("fullFrameMemcpy"), secondsOf("fullFrame"), 0.5);
}

// What the scrolls move: most of a framebuffer up by 16 rows, and the new strip copied in.
void BM_CopyRectScrollsMemmoveBaseline(benchmark::State& state) {
    Bytes framebuffer(rowBytes * height);
    const Bytes strip(rowBytes * scrollRows, 7);
    timePasses(state, "scrollsMemmove", [&] {
        for (int frame = 0; frame < scrollsPerRun; ++frame) {
            std::memmove(framebuffer.data(), framebuffer.data() + rowBytes * scrollRows,
                         rowBytes * (height - scrollRows));
            std::memcpy(framebuffer.data() + rowBytes * (height - scrollRows), strip.data(), strip.size());
            benchmark::ClobberMemory();
        }
    });
}

void BM_CopyRectScrolls(benchmark::State& state) {
    replay(state, "scrolls", scrollStream());
    recordGoal("Raw and CopyRect: memcpy of the same bytes / read loop", "generated CopyRect scrolls (memmove)",
               secondsOf("scrollsMemmove"), secondsOf("scrolls"), 0.5);
}

void BM_SmallRawRectangles16MemcpyBaseline(benchmark::State& state) {
    const Stream& stream = sixteenPixelStream();
    Bytes target(stream.bytes.size());
    timePasses(state, "sixteenMemcpy", [&] {
        std::memcpy(target.data(), stream.bytes.data(), stream.bytes.size());
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.bytes.size() * state.iterations()));
}

void BM_SmallRawRectangles16(benchmark::State& state) {
    replay(state, "sixteen", sixteenPixelStream());
}

// The same pixels as the full frames, so the pixel rates compare as the times' inverse.
void BM_SmallRawRectangles8(benchmark::State& state) {
    replay(state, "eight", eightPixelStream());
    recordGoal("Small rectangles: pixel rate / full-frame Raw's", "generated 8x8 Raw rectangles",
               secondsOf("fullFrame"), secondsOf("eight"), 0.5);
    recordGoal("Small rectangles: pixel rate / full-frame Raw's", "generated 16x16 Raw rectangles",
               secondsOf("fullFrame"), secondsOf("sixteen"), 0.5);
}

// What the same frames take over TCP when the receive buffer is fixed, and when the kernel sizes
// it to the connection.
std::map<std::string, ReadLoopReplay::Medians>& tcpMedians() {
    static std::map<std::string, ReadLoopReplay::Medians> medians;
    return medians;
}

void replayOverTcp(benchmark::State& state, const std::string& name, const Stream& stream,
                   std::optional<int> fixedReceiveBuffer) {
    ReadLoopReplay::Options options;
    options.link = ScriptedRfbServer::Link::loopbackTcp;
    options.fixedReceiveBuffer = fixedReceiveBuffer;
    const ReadLoopReplay::Medians medians = ReadLoopReplay::measure(state, stream, options);
    if (medians.wallSeconds > 0) tcpMedians()[name] = medians;
}

constexpr int fixedReceiveBufferBytes = 90000;

void BM_FullFrameRawOverTcpFixedReceiveBuffer(benchmark::State& state) {
    replayOverTcp(state, "fixed", fullFrameStream(), fixedReceiveBufferBytes);
}

void BM_FullFrameRawOverTcp(benchmark::State& state) {
    replayOverTcp(state, "kernel", fullFrameStream(), std::nullopt);
    const auto fixed = tcpMedians().find("fixed");
    const auto kernel = tcpMedians().find("kernel");
    if (fixed == tcpMedians().end() || kernel == tcpMedians().end()) return;
    SpeedGoals::record({"Receive buffer over TCP: wall time fixed at 90000 bytes / kernel-sized (above 1: faster)",
                        "generated 1920x1080 Raw frames, wall", fixed->second.wallSeconds / kernel->second.wallSeconds,
                        0, SpeedGoals::Bound::none, 1, kernel->second.wallSeconds, fixed->second.wallSeconds});
    SpeedGoals::record({"Receive buffer over TCP: wall time fixed at 90000 bytes / kernel-sized (above 1: faster)",
                        "generated 1920x1080 Raw frames, CPU", fixed->second.cpuSeconds / kernel->second.cpuSeconds,
                        0, SpeedGoals::Bound::none, 1, kernel->second.cpuSeconds, fixed->second.cpuSeconds});
}

BENCHMARK(BM_FullFrameRawMemcpyBaseline)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FullFrameRaw)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CopyRectScrollsMemmoveBaseline)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CopyRectScrolls)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SmallRawRectangles16MemcpyBaseline)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SmallRawRectangles16)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SmallRawRectangles8)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FullFrameRawOverTcpFixedReceiveBuffer)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FullFrameRawOverTcp)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace teleskiff
