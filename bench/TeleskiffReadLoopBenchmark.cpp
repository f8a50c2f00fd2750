// Teleskiff's read loop replaying generated server streams through a socket pair (the scripted
// server's thread is the feeder): full 1920x1080 Raw frames, CopyRect scrolls and many small
// Raw rectangles, beside a memcpy of the same bytes measured in the same run.

#include "ProtocolRig.h"
#include "RfbBytes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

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

struct Stream {
    Bytes bytes;
    std::uint64_t pixels = 0;
};

Stream fullFrames() {
    Stream stream;
    for (int frame = 0; frame < framesPerRun; ++frame) {
        append(stream.bytes, joined({u8({0, 0}), u16(1), rectangleHeader(0, 0, width, height, 0)}));
        append(stream.bytes, repeated(static_cast<std::uint8_t>(frame), std::size_t{width} * height * 4));
        stream.pixels += std::uint64_t{width} * height;
    }
    return stream;
}

// Each frame scrolls the screen up by 16 rows and draws the new strip at the bottom.
Stream scrolls() {
    Stream stream;
    for (int frame = 0; frame < framesPerRun * 8; ++frame) {
        append(stream.bytes, joined({u8({0, 0}), u16(2), rectangleHeader(0, 0, width, height - 16, 1), u16(0),
                                     u16(16), rectangleHeader(0, height - 16, width, 16, 0)}));
        append(stream.bytes, repeated(static_cast<std::uint8_t>(frame), std::size_t{width} * 16 * 4));
        stream.pixels += std::uint64_t{width} * height;
    }
    return stream;
}

// 16x16 rectangles over the whole screen, one update per frame.
Stream smallRectangles() {
    Stream stream;
    const std::uint16_t count = (width / 16) * (height / 16);
    for (int frame = 0; frame < framesPerRun; ++frame) {
        append(stream.bytes, joined({u8({0, 0}), u16(count)}));
        for (std::uint16_t y = 0; y < height; y += 16) {
            for (std::uint16_t x = 0; x < width; x += 16) {
                append(stream.bytes, rectangleHeader(x, y, 16, 16, 0));
                append(stream.bytes, repeated(static_cast<std::uint8_t>(x ^ y), 16 * 16 * 4));
            }
        }
        stream.pixels += std::uint64_t{width} * height;
    }
    return stream;
}

std::size_t handshakeLength() {
    return 12 + 1 + 1 + setEncodingsWithoutSettings().size() + 20 + 10;
}

void replay(benchmark::State& state, const Stream& stream, int frames) {
    for (auto _ : state) {
        state.PauseTiming();
        ProtocolRig rig({{0, joined({text("RFB 003.008\n"), securityTypes38({1}), securityResult(0),
                                     serverInit(width, height, standard32(), "bench")})},
                         {handshakeLength(), stream.bytes}},
                        true);
        if (!rig.engine->setupProtocol()) throw std::runtime_error("handshake failed");
        rig.gate.setStepLength(std::chrono::milliseconds(1));
        rig.gate.openForGood();
        state.ResumeTiming();
        rig.engine->readFromSocketInBackground();
    }
    const double runs = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.bytes.size() * state.iterations()));
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(stream.pixels) * runs / 1e6, benchmark::Counter::kIsRate);
    state.counters["frames/s"] = benchmark::Counter(frames * runs, benchmark::Counter::kIsRate);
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
    replay(state, fullFrameStream(), framesPerRun);
}
void BM_FullFrameRawMemcpyBaseline(benchmark::State& state) {
    memcpyBaseline(state, fullFrameStream());
}
void BM_CopyRectScrolls(benchmark::State& state) {
    replay(state, scrollStream(), framesPerRun * 8);
}
void BM_CopyRectScrollsMemcpyBaseline(benchmark::State& state) {
    memcpyBaseline(state, scrollStream());
}
void BM_SmallRawRectangles(benchmark::State& state) {
    replay(state, smallRectangleStream(), framesPerRun);
}
void BM_SmallRawRectanglesMemcpyBaseline(benchmark::State& state) {
    memcpyBaseline(state, smallRectangleStream());
}

BENCHMARK(BM_FullFrameRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullFrameRawMemcpyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRectScrolls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyRectScrollsMemcpyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRawRectangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallRawRectanglesMemcpyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace teleskiff

BENCHMARK_MAIN();
