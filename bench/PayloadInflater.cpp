/*
 * Inflates recorded compressed payloads to count the bytes zlib produces. A private PlainInflate
 * wraps one z_stream whose dictionary persists across calls, so payloads must be fed in recording
 * order. inflateZlibPayloads uses one such stream for all Zlib payloads. inflateTightPayloads
 * keeps four, restarting those a payload's reset bits name and then inflating on its stream index.
 * Every payload writes into the same output_ buffer from its start.
 */
#include "PayloadInflater.h"

#include <zlib.h>

#include <array>
#include <stdexcept>

namespace teleskiff {

namespace {

// A zlib inflate stream for the length of one pass.
class PlainInflate {
public:
    PlainInflate() { start(); }
    ~PlainInflate() { inflateEnd(&stream_); }
    PlainInflate(const PlainInflate&) = delete;
    PlainInflate& operator=(const PlainInflate&) = delete;

    // Ending and reinitialising drops the stream's dictionary, which is what a reset bit asks.
    void restart() {
        inflateEnd(&stream_);
        start();
    }

    std::size_t inflatePayload(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& output) {
        stream_.next_in = const_cast<Bytef*>(input);
        stream_.avail_in = static_cast<uInt>(length);
        stream_.next_out = output.data();
        stream_.avail_out = static_cast<uInt>(output.size());
        // When the output would exceed output_, input is left unconsumed and the avail_in check
        // throws. Z_STREAM_END also throws, since it is not Z_OK.
        const int status = inflate(&stream_, Z_SYNC_FLUSH);
        if (status != Z_OK || stream_.avail_in != 0) throw std::runtime_error("zlib refused a recorded payload");
        // The bytes written: a 4096-byte buffer left with 1000 free reports 3096.
        return output.size() - stream_.avail_out;
    }

private:
    void start() {
        // Zeroing leaves zalloc, zfree and opaque null, so inflateInit uses zlib's default
        // allocator.
        stream_ = z_stream{};
        if (inflateInit(&stream_) != Z_OK) throw std::runtime_error("no inflate stream");
    }

    z_stream stream_{};
};

}  // namespace

PayloadInflater::PayloadInflater(std::span<const std::uint8_t> stream, const RfbStreamSummary& summary,
                                 std::size_t outputCapacity)
    : stream_(stream), summary_(summary), output_(outputCapacity) {}

std::size_t PayloadInflater::inflateZlibPayloads() {
    PlainInflate inflater;
    std::size_t produced = 0;
    for (const RfbStreamSummary::Payload& payload : summary_.zlibPayloads) {
        // Skipped because inflate with no input returns Z_BUF_ERROR, which would throw.
        if (payload.length == 0) continue;
        produced += inflater.inflatePayload(stream_.data() + payload.offset, payload.length, output_);
    }
    return produced;
}

std::size_t PayloadInflater::inflateTightPayloads() {
    std::array<PlainInflate, 4> inflaters;
    std::size_t produced = 0;
    for (const RfbStreamSummary::TightPayload& payload : summary_.tightPayloads) {
        for (std::size_t index = 0; index < inflaters.size(); ++index) {
            // Bit i of resets restarts stream i, even for an empty payload. For example, resets
            // 0b0101 restarts streams 0 and 2.
            if (payload.resets & (1u << index)) inflaters[index].restart();
        }
        if (payload.bytes.length == 0) continue;
        // payload.stream picks one of the four inflaters and must be below 4.
        produced += inflaters[static_cast<std::size_t>(payload.stream)].inflatePayload(
            stream_.data() + payload.bytes.offset, payload.bytes.length, output_);
    }
    return produced;
}

std::size_t PayloadInflater::zlibInputBytes() const {
    std::size_t total = 0;
    for (const auto& payload : summary_.zlibPayloads) total += payload.length;
    return total;
}

std::size_t PayloadInflater::tightInputBytes() const {
    std::size_t total = 0;
    for (const auto& payload : summary_.tightPayloads) total += payload.bytes.length;
    return total;
}

}  // namespace teleskiff
