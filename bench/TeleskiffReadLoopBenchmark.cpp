// Teleskiff's read loop replaying generated server streams through a socket pair (the scripted
// server's thread is the feeder): full 1920x1080 Raw frames, CopyRect scrolls and many small
// Raw rectangles, beside a memcpy of the same bytes measured in the same run. Recorded sessions
// are replayed the same way in TeleskiffRecordedSessionBenchmark.cpp.

#include "ReadLoopReplay.h"
#include "RfbBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace teleskiff {
namespace {

using namespace rfbbytes;

constexpr std::uint16_t width = 1920;
constexpr std::uint16_t height = 1080;
constexpr int framesPerRun = 8;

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
        append(stream.bytes, repeated(static_cast<std::uint8_t>(frame), std::size_t{width} * height * 4));
        stream.pixels += std::uint64_t{width} * height;
        ++stream.frames;
    }
    return stream;
}

// Each frame scrolls the screen up by 16 rows and draws the new strip at the bottom.
Stream scrolls() {
    Stream stream = emptyStream();
    for (int frame = 0; frame < framesPerRun * 8; ++frame) {
        append(stream.bytes, joined({u8({0, 0}), u16(2), rectangleHeader(0, 0, width, height - 16, 1), u16(0),
                                     u16(16), rectangleHeader(0, height - 16, width, 16, 0)}));
        append(stream.bytes, repeated(static_cast<std::uint8_t>(frame), std::size_t{width} * 16 * 4));
        stream.pixels += std::uint64_t{width} * height;
        ++stream.frames;
    }
    return stream;
}

// 16x16 rectangles over the whole screen (the bottom row cut to the screen's edge), one update
// per frame.
Stream smallRectangles() {
    Stream stream = emptyStream();
    const std::uint16_t rows = (height + 15) / 16;
    const std::uint16_t count = static_cast<std::uint16_t>((width / 16) * rows);
    for (int frame = 0; frame < framesPerRun; ++frame) {
        append(stream.bytes, joined({u8({0, 0}), u16(count)}));
        for (std::uint16_t y = 0; y < height; y += 16) {
            const std::uint16_t rectHeight = std::min<std::uint16_t>(16, static_cast<std::uint16_t>(height - y));
            for (std::uint16_t x = 0; x < width; x += 16) {
                append(stream.bytes, rectangleHeader(x, y, 16, rectHeight, 0));
                append(stream.bytes, repeated(static_cast<std::uint8_t>(x ^ y), std::size_t{16} * rectHeight * 4));
            }
        }
        stream.pixels += std::uint64_t{width} * height;
        ++stream.frames;
    }
    return stream;
}

void memcpyBaseline(benchmark::State& state, const Stream& stream) {
    Bytes target(stream.bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), stream.bytes.data(), stream.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.bytes.size() * state.iterations()));
}

const Stream& fullFrameStream() {
    static const Stream stream = fullFrames();
    return stream;
}
const Stream& scrollStream() {
    static const Stream stream = scrolls();
    return stream;
}
const Stream& smallRectangleStream() {
    static const Stream stream = smallRectangles();
    return stream;
}

void BM_FullFrameRaw(benchmark::State& state) {
    ReadLoopReplay::run(state, fullFrameStream());
}
void BM_FullFrameRawMemcpyBaseline(benchmark::State& state) {
    memcpyBaseline(state, fullFrameStream());
}
void BM_CopyRectScrolls(benchmark::State& state) {
    ReadLoopReplay::run(state, scrollStream());
}
void BM_CopyRectScrollsMemcpyBaseline(benchmark::State& state) {
    memcpyBaseline(state, scrollStream());
}
void BM_SmallRawRectangles(benchmark::State& state) {
    ReadLoopReplay::run(state, smallRectangleStream());
}
void BM_SmallRawRectanglesMemcpyBaseline(benchmark::State& state) {
    memcpyBaseline(state, smallRectangleStream());
}

BENCHMARK(BM_FullFrameRaw)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FullFrameRawMemcpyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRectScrolls)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CopyRectScrollsMemcpyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRawRectangles)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SmallRawRectanglesMemcpyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace teleskiff

BENCHMARK_MAIN();
